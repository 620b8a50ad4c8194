/*
 * Converts a whole string between UTF-8 and GBK with one iconv call per conversion, and throws
 * when the descriptor cannot be opened or any byte cannot be converted.
 */
#include "gbk.h"

#include <iconv.h>

#include <stdexcept>

namespace {

std::string convert(const std::string& in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
    // Four output bytes per input byte, plus slack, leaves room for either direction's output, so
    // one call converts everything.
    std::string out(in.size() * 4 + 16, '\0');
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char* op = &out[0];
    size_t ol = out.size();
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) throw std::runtime_error("iconv: not convertible");
    // `ol` is the room left unused, so this keeps only the converted bytes.
    out.resize(out.size() - ol);
    return out;
}

}  // namespace

std::string gbk(const std::string& u) { return convert(u, "GBK", "UTF-8"); }
std::string utf8(const std::string& g) { return convert(g, "UTF-8", "GBK"); }
