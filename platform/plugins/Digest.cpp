// The digest plugin: SHA-256 from OpenSSL's libcrypto, which uses the CPU's SHA
// instructions, opened by the first model file hashed (platform/core/Hash.h),
// so a start never maps libcrypto.
#include <openssl/evp.h>

#include <cstddef>

namespace {

struct Sha256Functions {
  void *(*begin)();
  void (*add)(void *context, const char *data, size_t size);
  void (*end)(void *context, unsigned char digest[32]);
};

void *begin() {
  EVP_MD_CTX *context = EVP_MD_CTX_new();
  if (context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1) return context;
  EVP_MD_CTX_free(context);
  return nullptr;
}

void add(void *context, const char *data, size_t size) {
  EVP_DigestUpdate(static_cast<EVP_MD_CTX *>(context), data, size);
}

void end(void *context, unsigned char digest[32]) {
  unsigned int length = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX *>(context), digest, &length);
  EVP_MD_CTX_free(static_cast<EVP_MD_CTX *>(context));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const Sha256Functions *vantrySha256Functions() {
  static const Sha256Functions functions{&begin, &add, &end};
  return &functions;
}
