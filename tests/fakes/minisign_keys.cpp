/*
 * Drives the minisign command-line tool to make key pairs and signatures, and converts between
 * bytes and one-line base64 in libsodium's original, padded variant. A failure of the tool comes
 * back as empty paths or an empty string, not as an error.
 */
#include "fakes/minisign_keys.hpp"

#include <sodium.h>

#include <fstream>
#include <iterator>

#include "fakes/run_command.hpp"

namespace minro::testing {

std::string base64_of_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened reads as no bytes.
  return base64(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

std::string base64(std::string_view bytes) {
  // ENCODED_LEN counts the terminating NUL as well. For example, 3 bytes give 4 characters plus
  // the NUL, so 5, which the resize below cuts back to 4.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string unbase64(std::string_view text) {
  // Decoded bytes are never more than the characters of the text, so text.size() is enough room;
  // `length` receives how many bytes were written.
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                    &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
  out.resize(length);
  return out;
}

std::string MinisignKeys::pubkey_setting() const { return base64_of_file(public_key); }

MinisignKeys make_minisign_keys(const std::filesystem::path& dir, const std::string& name) {
  std::filesystem::create_directories(dir);
  // The paths are filled in before minisign runs; a failure returns a default MinisignKeys
  // instead.
  MinisignKeys keys{dir / (name + ".pub"), dir / (name + ".key")};
  // -W makes the key without a password, and -f overwrites existing key files, so the same
  // directory and name can be used again.
  if (!run_checked({"minisign", "-G", "-f", "-W", "-p", keys.public_key.string(), "-s", keys.secret_key.string()})) {
    return {};
  }
  return keys;
}

std::string minisign_signature(const MinisignKeys& keys, const std::filesystem::path& file, bool legacy,
                               const std::string& trusted_comment) {
  auto signature = file.string() + ".minisig";
  // The signature is written next to the file as FILE.minisig, and -t carries the trusted comment
  // into it.
  std::vector<std::string> argv{"minisign", "-S",      "-s", keys.secret_key.string(), "-m", file.string(),
                                "-x",       signature, "-t", trusted_comment};
  if (legacy) argv.push_back("-l");
  if (!run_checked(argv)) return {};
  return base64_of_file(signature);
}

}  // namespace minro::testing
