/*
 * Computes SHA-256 digests through OpenSSL's EVP interface and writes them as lower-case hex. Each
 * public function opens a context with startDigest, feeds it bytes with EVP_DigestUpdate and
 * closes it with finishDigest. The Digest unique_ptr frees the context on every return path. Any
 * OpenSSL failure or read failure yields an empty string.
 */
#include "sweep/sha256.h"

#include "sweep/run_grid.h"

#include <array>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>

namespace dramolex::sweep {
namespace {

struct DigestDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, DigestDeleter>;

Digest startDigest()
{
    Digest context(EVP_MD_CTX_new());
    // A context that fails to initialise is freed and returned null, so callers test one pointer
    // for both kinds of failure.
    if (context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) context.reset();
    return context;
}

std::string finishDigest(EVP_MD_CTX* context)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest.data(), &length) != 1) return {};
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    // Each byte becomes two hex digits, high nibble first: 0xa7 gives "a7", so SHA-256's 32 bytes
    // give 64 characters.
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

} // namespace

std::string fileSha256(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    Digest context = startDigest();
    std::string result;
    if (context) {
        std::array<char, 1 << 16> buffer{};
        ssize_t got = 0;
        while ((got = ::read(fd, buffer.data(), buffer.size())) > 0)
            if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(got)) != 1) break;
        // got is 0 only at end of file; a read error (-1) or a failed update (a break with got >
        // 0) leaves the result empty.
        if (got == 0) result = finishDigest(context.get());
    }
    ::close(fd);
    return result;
}

std::string textSha256(const std::string& text)
{
    Digest context = startDigest();
    if (!context || EVP_DigestUpdate(context.get(), text.data(), text.size()) != 1) return {};
    return finishDigest(context.get());
}

std::string seedTableSha256(const SeedTable& seeds)
{
    Digest context = startDigest();
    if (!context) return {};
    std::string text;
    for (uint64_t run = 0; run < seeds.size(); ++run) {
        if (run > 0) text += ',';
        text += std::to_string(seeds[run]);
        // The joined text is hashed in chunks of about 64 KiB, which gives the same digest as
        // hashing it whole; an empty table hashes the empty text.
        if (text.size() >= (1 << 16) || run + 1 == seeds.size()) {
            if (EVP_DigestUpdate(context.get(), text.data(), text.size()) != 1) return {};
            text.clear();
        }
    }
    return finishDigest(context.get());
}

} // namespace dramolex::sweep
