// Ed25519 signatures in the minisign file format: decoding of public-key and signature
// files (each handed to us as one line of base64 of the whole file) and verification with
// libsodium.
//
// Public-key file: "untrusted comment: ..." line, then base64 of "Ed" + key id (8 bytes) +
// Ed25519 public key (32 bytes).
// Signature file: "untrusted comment: ..." line; base64 of the algorithm ("ED": the
// signature is over the BLAKE2b-512 hash of the file; "Ed": over the file itself) + key id
// + Ed25519 signature (64 bytes); "trusted comment: ..." line; base64 of the global
// signature (64 bytes) over the file signature followed by the trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/result.hpp"

namespace minro::platform::minisign {

using KeyId = std::array<std::uint8_t, 8>;

// The legacy algorithm signs the package itself, which libsodium verifies only whole and in
// memory; larger packages signed that way are refused.
inline constexpr std::uint64_t max_legacy_package_bytes = 64u << 20;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

enum class SignatureAlgorithm {
  prehashed,  // "ED"
  legacy,     // "Ed"
};

struct Signature {
  SignatureAlgorithm algorithm = SignatureAlgorithm::prehashed;
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// `encoded` is the base64 of a whole public-key file.
Result<PublicKey> decode_public_key(std::string_view encoded);
// `encoded` is the base64 of a whole signature file.
Result<Signature> decode_signature(std::string_view encoded);
// The same from the files' own text.
Result<PublicKey> read_public_key_file(std::string_view text);
Result<Signature> read_signature_file(std::string_view text);

// Whether `signature` claims to be made with `key`: the same key id (the algorithm, Ed25519
// in both of its forms, was checked when the signature was read). Says which keys differ.
Result<> check_key_id(const PublicKey& key, const Signature& signature);
// A key id as minisign prints it in a key's comment: its little-endian value in hexadecimal.
std::string key_id_text(const KeyId& id);

// Checks the key id, the signature over `message` and the trusted comment's signature.
Result<> verify(const PublicKey& key, const Signature& signature, std::span<const std::uint8_t> message);
// The same for the whole content of the open file `fd`, read from its start; a legacy
// signature over more than `max_legacy_package_bytes` is refused without reading.
Result<> verify_file(const PublicKey& key, const Signature& signature, int fd);

}  // namespace minro::platform::minisign
