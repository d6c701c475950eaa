// Feeds arbitrary key and signature files to the minisign decoder, and what it accepts to
// the verifier: nothing may crash, and nothing may verify against a key that never signed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/plugins/updater/minisign.hpp"

namespace {

// A key whose secret nobody has: its public half is fixed, random-looking bytes.
minro::platform::minisign::PublicKey unrelated_key() {
  minro::platform::minisign::PublicKey key;
  for (std::size_t i = 0; i < key.key.size(); ++i) key.key[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace minro::platform::minisign;
  if (size == 0) return 0;
  // The first byte picks what the rest is: a signature or a key, as the base64 text that
  // is configured or served, or as the file itself (to reach the line and field parsing).
  const std::uint8_t mode = data[0] & 3;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool file = (mode & 2) != 0;
  static const std::uint8_t message[] = "the package";

  if ((mode & 1) == 0) {
    auto signature = file ? read_signature_file(rest) : decode_signature(rest);
    if (!signature) return 0;
    auto key = unrelated_key();
    key.key_id = signature->key_id;
    if (verify(key, *signature, message)) std::abort();
  } else {
    auto key = file ? read_public_key_file(rest) : decode_public_key(rest);
    if (!key) return 0;
  }
  return 0;
}
