// Minisign key pairs and signatures made at test time with the minisign tool.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace minro::testing {

struct MinisignKeys {
  std::filesystem::path public_key;
  std::filesystem::path secret_key;
  // The public-key file as one line of base64, as the updater's settings carry it.
  std::string pubkey_setting() const;
};

// A new key pair without a password, in `dir`, named `name`.pub / `name`.key. Empty
// paths when minisign failed.
MinisignKeys make_minisign_keys(const std::filesystem::path& dir, const std::string& name);

// The signature file of `file` as one line of base64, as an update feed carries it; empty
// when minisign failed. `legacy` signs the file itself instead of its hash.
std::string minisign_signature(const MinisignKeys& keys, const std::filesystem::path& file, bool legacy = false,
                               const std::string& trusted_comment = "timestamp:0\tfile:package");

std::string base64(std::string_view bytes);
// The bytes that `text` (base64) stands for; what decodes of it when it is not base64.
std::string unbase64(std::string_view text);
// The whole content of `file` in base64.
std::string base64_of_file(const std::filesystem::path& file);

}  // namespace minro::testing
