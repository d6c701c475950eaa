#include "platform/plugins/updater/minisign.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include <fmt/format.h>

#include "fakes/minisign_keys.hpp"
#include "fakes/scratch_dir.hpp"
#include "minro/build_settings.hpp"
#include "platform/core/unique_fd.hpp"

namespace minro::platform::minisign {
namespace {

namespace fs = std::filesystem;
using testing::base64;
using testing::make_minisign_keys;
using testing::minisign_signature;
using testing::unbase64;

void write_file(const fs::path& path, std::string_view content) { std::ofstream(path, std::ios::binary) << content; }

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

Result<> verify_on_disk(const PublicKey& key, const Signature& signature, const fs::path& file) {
  const platform::UniqueFd fd(::open(file.c_str(), O_RDONLY));
  return verify_file(key, signature, fd.get());
}

struct Minisign : ::testing::Test {
  testing::ScratchDir scratch{"minisign_test"};
  fs::path dir = scratch.path();
  testing::MinisignKeys keys, other_keys;
  fs::path package = dir / "package";
  const std::string content = std::string(200000, 'x') + "the real package";

  void SetUp() override {
    keys = make_minisign_keys(dir, "signer");
    other_keys = make_minisign_keys(dir, "other");
    ASSERT_FALSE(keys.public_key.empty()) << "minisign could not make keys";
    write_file(package, content);
  }
  PublicKey key(const testing::MinisignKeys& k) const { return *decode_public_key(k.pubkey_setting()); }
};

TEST_F(Minisign, TheBuiltInKeyIsAPublicKeyFileOf152Base64Characters) {
  EXPECT_EQ(build_settings::updater_pubkey.size(), 152u);
  EXPECT_TRUE(decode_public_key(build_settings::updater_pubkey));
}

TEST_F(Minisign, SignaturesOfBothAlgorithmsVerifyInMemoryAndOnDisk) {
  for (bool legacy : {false, true}) {
    auto signature = decode_signature(minisign_signature(keys, package, legacy, "timestamp:1\tfile:package"));
    ASSERT_TRUE(signature) << signature.error().message;
    EXPECT_EQ(signature->algorithm, legacy ? SignatureAlgorithm::legacy : SignatureAlgorithm::prehashed);
    EXPECT_EQ(signature->trusted_comment, "timestamp:1\tfile:package");
    EXPECT_TRUE(verify(key(keys), *signature, bytes_of(content))) << legacy;
    auto on_disk = verify_on_disk(key(keys), *signature, package);
    EXPECT_TRUE(on_disk) << legacy << ": " << on_disk.error().message;
  }
}

TEST_F(Minisign, KeyIdsAreWrittenAsMinisignWritesThemInTheKeysComment) {
  for (const auto& encoded : {std::string(build_settings::updater_pubkey), keys.pubkey_setting()}) {
    auto file = unbase64(encoded);
    auto comment = file.substr(0, file.find('\n'));
    auto id = key_id_text(decode_public_key(encoded)->key_id);
    EXPECT_TRUE(comment.ends_with(" " + id)) << comment << " / " << id;
  }
}

TEST_F(Minisign, LegacySignaturesOverPackagesTooLargeForMemoryAreRefusedUnread) {
  auto legacy = *decode_signature(minisign_signature(keys, package, true));
  auto large = dir / "large";
  for (std::uint64_t size : {max_legacy_package_bytes, max_legacy_package_bytes + 1}) {
    std::ofstream(large, std::ios::binary | std::ios::trunc).close();
    fs::resize_file(large, size);  // sparse: costs no disk
    auto verified = verify_on_disk(key(keys), legacy, large);
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error().message,
              size > max_legacy_package_bytes
                  ? "the update package is 67108865 bytes, more than the 67108864 bytes allowed for a package signed "
                    "with the legacy algorithm"
                  : "the package signature does not verify");
  }
  // Prehashed signatures are verified streaming, whatever the size.
  auto prehashed = *decode_signature(minisign_signature(keys, large));
  EXPECT_TRUE(verify_on_disk(key(keys), prehashed, large));
}

TEST_F(Minisign, WhatWasNotSignedByTheKeyIsRefused) {
  auto signature = *decode_signature(minisign_signature(keys, package));
  auto legacy = *decode_signature(minisign_signature(keys, package, true));

  std::string tampered = content;
  tampered[100] = 'y';
  EXPECT_EQ(verify(key(keys), signature, bytes_of(tampered)).error().message, "the package signature does not verify");
  EXPECT_EQ(verify(key(keys), legacy, bytes_of(tampered)).error().message, "the package signature does not verify");
  EXPECT_FALSE(verify(key(keys), signature, bytes_of(content.substr(0, content.size() - 1)))) << "truncated";

  EXPECT_EQ(verify(key(other_keys), signature, bytes_of(content)).error().message,
            fmt::format("the update is signed with another key than this program's (key id {}, not {})",
                        key_id_text(key(keys).key_id), key_id_text(key(other_keys).key_id)));
  // Another key that claims the signer's key id still cannot verify.
  auto impostor = key(other_keys);
  impostor.key_id = key(keys).key_id;
  EXPECT_EQ(verify(impostor, signature, bytes_of(content)).error().message, "the package signature does not verify");

  auto other_file = dir / "other";
  write_file(other_file, "another file");
  auto for_other = *decode_signature(minisign_signature(keys, other_file));
  EXPECT_FALSE(verify(key(keys), for_other, bytes_of(content))) << "a signature for another file";

  // The trusted comment is covered by the global signature.
  auto edited = signature;
  edited.trusted_comment = "timestamp:9999999999\tfile:package";
  EXPECT_EQ(verify(key(keys), edited, bytes_of(content)).error().message,
            "the signature's trusted comment does not verify");
  // A prehashed signature presented as a legacy one no longer matches what it signs.
  auto relabelled = signature;
  relabelled.algorithm = SignatureAlgorithm::legacy;
  EXPECT_FALSE(verify(key(keys), relabelled, bytes_of(content)));
}

TEST_F(Minisign, MalformedKeysAndSignaturesAreRefusedWhenDecoded) {
  const std::string key_file = unbase64(keys.pubkey_setting());
  auto key_lines = key_file.substr(key_file.find('\n') + 1);
  const std::string sig_file = unbase64(minisign_signature(keys, package));

  auto raw_key = unbase64(key_lines.substr(0, key_lines.find('\n')));
  auto with_algorithm = [&](std::string_view algorithm) {
    std::string changed = raw_key;
    changed.replace(0, 2, algorithm);
    return base64("untrusted comment: x\n" + base64(changed) + "\n");
  };
  const std::pair<std::string, const char*> bad_keys[] = {
      {"not base64!", "not valid base64"},
      {base64(""), "malformed"},
      {base64(key_lines), "malformed"},                           // no comment line
      {base64("untrusted comment: x\n"), "malformed"},            // no key line
      {base64("trusted comment: x\n" + key_lines), "malformed"},  // wrong comment
      {base64("untrusted comment: x\nRWQ=\n"), "malformed"},      // too short
      {base64(key_file + "extra\n"), "malformed"},
      {with_algorithm("ED"), "not an Ed25519 key"},
      {with_algorithm("Xy"), "not an Ed25519 key"},
  };
  for (const auto& [text, reason] : bad_keys) {
    auto decoded = decode_public_key(text);
    ASSERT_FALSE(decoded) << text;
    EXPECT_NE(decoded.error().message.find(reason), std::string::npos) << decoded.error().message;
  }
  EXPECT_TRUE(decode_public_key(base64(key_file.substr(0, key_file.size() - 1)))) << "no final newline";

  std::vector<std::string> lines;
  for (std::size_t start = 0; start < sig_file.size();) {
    auto end = sig_file.find('\n', start);
    lines.push_back(sig_file.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 4u);
  auto join = [](std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& p : parts) out += p + "\n";
    return base64(out);
  };
  auto raw_sig = unbase64(lines[1]);
  std::string other_algorithm = raw_sig;
  other_algorithm[1] = 'x';
  const std::pair<std::string, const char*> bad_signatures[] = {
      {"%%%", "not valid base64"},
      {join({lines[0], lines[1], lines[2]}), "malformed"},
      {join({lines[1], lines[1], lines[2], lines[3]}), "malformed"},
      {join({lines[0], lines[1], "comment: x", lines[3]}), "malformed"},
      {join({lines[0], lines[3], lines[2], lines[3]}), "malformed"},  // 64 bytes where 74 belong
      {join({lines[0], lines[1], lines[2], lines[1]}), "malformed"},  // 74 bytes where 64 belong
      {join({lines[0], base64(other_algorithm), lines[2], lines[3]}), "algorithm is not supported"},
      {join({lines[0], lines[1], lines[2], lines[3], "more"}), "malformed"},
  };
  for (const auto& [text, reason] : bad_signatures) {
    auto decoded = decode_signature(text);
    ASSERT_FALSE(decoded) << text;
    EXPECT_NE(decoded.error().message.find(reason), std::string::npos) << decoded.error().message;
  }
  // Line ends written as CR LF read the same.
  auto crlf = join({lines[0] + "\r", lines[1] + "\r", lines[2] + "\r", lines[3] + "\r"});
  auto decoded = decode_signature(crlf);
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_TRUE(verify(key(keys), *decoded, bytes_of(content)));
}

}  // namespace
}  // namespace minro::platform::minisign
