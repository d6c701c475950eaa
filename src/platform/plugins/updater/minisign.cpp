/*
 * Reads minisign public keys and signatures and checks packages against them with libsodium's
 * Ed25519. Text files (or base64 of them) are split into lines and decoded into fixed-size arrays.
 * verify and verify_file first match the key id, then check the signature over either the raw
 * bytes (legacy) or their BLAKE2b-512 hash (prehashed), and then the global signature over the
 * signature plus its trusted comment. Legacy packages are read whole into memory, so their size is
 * capped; prehashed ones are hashed in chunks.
 */
#include "platform/plugins/updater/minisign.hpp"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <fmt/format.h>

namespace minro::platform::minisign {
namespace {

// Only the prefix of the untrusted line is checked; the rest of it is ignored.
constexpr std::string_view untrusted_prefix = "untrusted comment: ";
// The text after this prefix is the trusted comment that the global signature covers.
constexpr std::string_view trusted_prefix = "trusted comment: ";
// Larger than any key or signature file; keeps a hostile input from costing much.
constexpr std::size_t max_file_size = 16 * 1024;
// Both the prehashed signature and verify's digest use this full 64-byte size; a different size
// would give a different hash.
constexpr std::size_t hash_size = crypto_generichash_BYTES_MAX;  // BLAKE2b-512
static_assert(hash_size == 64);
static_assert(crypto_sign_PUBLICKEYBYTES == 32 && crypto_sign_BYTES == 64);

// Run by verify and verify_file before any libsodium call; the static local makes sodium_init run
// once, on first use.
void ensure_sodium() {
  // Thread-safe and idempotent; fails only when no randomness source exists, which
  // verification does not need.
  [[maybe_unused]] static const int initialised = sodium_init();
}

// The output buffer has max_size bytes, so input that decodes to more fails inside
// sodium_base642bin. No characters are ignored, and end must reach the end of the text, so
// whitespace or trailing characters are rejected.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text, std::size_t max_size) {
  std::vector<std::uint8_t> out(max_size);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The lines of a small text file; a final newline ends the last line, a CR before the LF
// is dropped.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto eol = text.find('\n');
    auto line = text.substr(0, eol);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (eol == std::string_view::npos) break;
    text.remove_prefix(eol + 1);
  }
  return lines;
}

Result<std::string> decode_file(std::string_view encoded, std::string_view what) {
  // The decoded file is bounded by max_file_size, the same bound the readers apply to the text.
  auto bytes = base64_decode(encoded, max_file_size);
  if (!bytes) return fail_invalid(fmt::format("the {} is not valid base64", what));
  return std::string(bytes->begin(), bytes->end());
}

template <std::size_t N>
Result<std::array<std::uint8_t, N>> decode_fixed(std::string_view line, std::string_view what) {
  // Passing N as the maximum rejects longer input during decoding; the size check rejects shorter
  // input.
  auto bytes = base64_decode(line, N);
  if (!bytes || bytes->size() != N) return fail_invalid(fmt::format("the {} is malformed", what));
  std::array<std::uint8_t, N> out{};
  std::memcpy(out.data(), bytes->data(), N);
  return out;
}

// The key id is checked first, so another key's signature gets the key-id message rather than a
// failed verification.
Result<> verify_signed(const PublicKey& key, const Signature& signature, std::span<const std::uint8_t> signed_bytes) {
  if (auto id = check_key_id(key, signature); !id) return id;
  if (crypto_sign_verify_detached(signature.signature.data(), signed_bytes.data(), signed_bytes.size(),
                                  key.key.data()) != 0) {
    return fail("the package signature does not verify");
  }
  // The global signature covers the 64 signature bytes followed by the trusted comment text, so a
  // changed comment fails even when the package signature holds.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) !=
      0) {
    return fail("the signature's trusted comment does not verify");
  }
  return {};
}

Result<> read_error() { return fail_errno("cannot read the package", errno); }

std::unexpected<Error> legacy_too_large(std::uint64_t size) {
  return fail(
      fmt::format("the update package is {} bytes, more than the {} bytes allowed for a package signed with "
                  "the legacy algorithm",
                  size, max_legacy_package_bytes));
}

// The whole file, for the legacy algorithm: read into one buffer of its size, so that
// memory holds the package once and no more.
Result<std::vector<std::uint8_t>> read_whole_file(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::unexpected(read_error().error());
  auto size = static_cast<std::uint64_t>(status.st_size);
  // The fstat size is checked before allocating, so an oversized file is refused without reading
  // it.
  if (size > max_legacy_package_bytes) return legacy_too_large(size);
  std::vector<std::uint8_t> whole(size);
  std::size_t filled = 0;
  for (;;) {
    // One byte of room beyond the end tells a file that grew since fstat.
    if (filled == whole.size()) whole.resize(filled + 1);
    ssize_t n = pread(fd, whole.data() + filled, whole.size() - filled, static_cast<off_t>(filled));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(read_error().error());
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
    // A file that keeps growing is stopped once it passes the cap, rather than being read without
    // end.
    if (filled > max_legacy_package_bytes) return legacy_too_large(filled);
  }
  whole.resize(filled);
  return whole;
}

}  // namespace

Result<PublicKey> decode_public_key(std::string_view encoded) {
  auto file = decode_file(encoded, "public key");
  if (!file) return std::unexpected(file.error());
  return read_public_key_file(*file);
}

Result<Signature> decode_signature(std::string_view encoded) {
  auto file = decode_file(encoded, "signature");
  if (!file) return std::unexpected(file.error());
  return read_signature_file(*file);
}

Result<PublicKey> read_public_key_file(std::string_view text) {
  // The size is bounded before splitting, so an oversized text is never scanned.
  if (text.size() > max_file_size) return fail_invalid("the public key is malformed");
  auto lines = split_lines(text);
  // Exactly two lines; a final newline adds none, but any extra line, even an empty one, is
  // rejected.
  if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix)) return fail_invalid("the public key is malformed");
  // 42 bytes: two algorithm bytes, the key id in bytes 2 to 9, then the 32-byte key from offset
  // 10.
  auto raw = decode_fixed<42>(lines[1], "public key");
  if (!raw) return std::unexpected(raw.error());
  if ((*raw)[0] != 'E' || (*raw)[1] != 'd') return fail("the public key is not an Ed25519 key");
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, key.key_id.size());
  std::memcpy(key.key.data(), raw->data() + 10, key.key.size());
  return key;
}

Result<Signature> read_signature_file(std::string_view text) {
  if (text.size() > max_file_size) return fail_invalid("the signature is malformed");
  auto lines = split_lines(text);
  // Four lines: untrusted comment, signature, trusted comment, global signature.
  if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix)) {
    return fail_invalid("the signature is malformed");
  }
  // 74 bytes: two algorithm bytes, the key id in bytes 2 to 9, then the 64-byte signature from
  // offset 10.
  auto raw = decode_fixed<74>(lines[1], "signature");
  if (!raw) return std::unexpected(raw.error());
  auto global = decode_fixed<64>(lines[3], "signature");
  if (!global) return std::unexpected(global.error());

  Signature signature;
  // The second byte tells the cases apart: 'D' means the signature is over the hash, 'd' means it
  // is over the raw bytes.
  if ((*raw)[0] == 'E' && (*raw)[1] == 'D') {
    signature.algorithm = SignatureAlgorithm::prehashed;
  } else if ((*raw)[0] == 'E' && (*raw)[1] == 'd') {
    signature.algorithm = SignatureAlgorithm::legacy;
  } else {
    return fail("the signature algorithm is not supported");
  }
  std::memcpy(signature.key_id.data(), raw->data() + 2, signature.key_id.size());
  std::memcpy(signature.signature.data(), raw->data() + 10, signature.signature.size());
  signature.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  signature.global_signature = *global;
  return signature;
}

std::string key_id_text(const KeyId& id) {
  std::uint64_t value = 0;
  // Bytes are folded from last to first, so id[0] is the lowest byte: {0x01, 0x02, 0, …} gives
  // 0x0201, printed as "201" in upper case without leading zeros.
  for (std::size_t i = id.size(); i-- > 0;) value = (value << 8) | id[i];
  return fmt::format("{:X}", value);
}

Result<> check_key_id(const PublicKey& key, const Signature& signature) {
  if (signature.key_id == key.key_id) return {};
  return fail(fmt::format("the update is signed with another key than this program's (key id {}, not {})",
                          key_id_text(signature.key_id), key_id_text(key.key_id)));
}

Result<> verify(const PublicKey& key, const Signature& signature, std::span<const std::uint8_t> message) {
  ensure_sodium();
  // Legacy signatures cover the message itself; all others cover its 64-byte BLAKE2b hash,
  // computed with no key.
  if (signature.algorithm == SignatureAlgorithm::legacy) return verify_signed(key, signature, message);
  std::array<std::uint8_t, hash_size> hash{};
  crypto_generichash(hash.data(), hash.size(), message.data(), message.size(), nullptr, 0);
  return verify_signed(key, signature, hash);
}

Result<> verify_file(const PublicKey& key, const Signature& signature, int fd) {
  ensure_sodium();
  if (signature.algorithm == SignatureAlgorithm::legacy) {
    // Another key's package is refused before it is read into memory.
    if (auto id = check_key_id(key, signature); !id) return id;
    auto whole = read_whole_file(fd);
    if (!whole) return std::unexpected(whole.error());
    return verify_signed(key, signature, *whole);
  }
  // pread at an explicit offset reads from the start of the file, whatever the descriptor's
  // current position, and leaves that position unchanged.
  std::vector<std::uint8_t> buffer(64 * 1024);
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, hash_size);
  off_t offset = 0;
  for (;;) {
    ssize_t n = pread(fd, buffer.data(), buffer.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return read_error();
    if (n == 0) break;
    // Only the bytes actually read are hashed, so a short final read hashes correctly.
    crypto_generichash_update(&state, buffer.data(), static_cast<std::size_t>(n));
    offset += n;
  }
  std::array<std::uint8_t, hash_size> hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  return verify_signed(key, signature, hash);
}

}  // namespace minro::platform::minisign
