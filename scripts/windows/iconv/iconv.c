/* See iconv.h. Each call converts the whole input or nothing: the decoder hands over one
   complete text at a time. */
#include "iconv.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

struct zorbel_iconv {
    UINT from;
    UINT to;
};

static int same_name(const char* a, const char* b) {
    /* Compares ignoring case, '-' and '_': "UTF-8", "utf8", "BIG-5", "big5" are equal. */
    for (;;) {
        while (*a == '-' || *a == '_')
            ++a;
        while (*b == '-' || *b == '_')
            ++b;
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b))
            return 0;
        if (!*a)
            return 1;
        ++a;
        ++b;
    }
}

static UINT code_page(const char* name) {
    if (same_name(name, "UTF8"))
        return CP_UTF8;
    if (same_name(name, "ISO88591") || same_name(name, "LATIN1"))
        return 28591;
    if (same_name(name, "SJIS") || same_name(name, "SHIFTJIS"))
        return 932;
    if (same_name(name, "BIG5"))
        return 950;
    return 0;
}

iconv_t iconv_open(const char* to, const char* from) {
    UINT t = code_page(to), f = code_page(from);
    if (!t || !f) {
        errno = EINVAL;
        return (iconv_t)-1;
    }
    iconv_t cd = (iconv_t)malloc(sizeof *cd);
    if (!cd) {
        errno = ENOMEM;
        return (iconv_t)-1;
    }
    cd->from = f;
    cd->to = t;
    return cd;
}

size_t iconv(iconv_t cd, char** in, size_t* inleft, char** out, size_t* outleft) {
    if (!in || !*in || !*inleft)
        return 0;
    if (*inleft > 0x7fffffff) {
        errno = E2BIG;
        return (size_t)-1;
    }
    int n = (int)*inleft;
    DWORD strict = cd->from == CP_UTF8 || cd->from == 932 || cd->from == 950
                       ? MB_ERR_INVALID_CHARS
                       : 0;
    int wide = MultiByteToWideChar(cd->from, strict, *in, n, NULL, 0);
    if (wide <= 0) {
        errno = EILSEQ;
        return (size_t)-1;
    }
    WCHAR* buffer = (WCHAR*)malloc(sizeof(WCHAR) * (size_t)wide);
    if (!buffer) {
        errno = ENOMEM;
        return (size_t)-1;
    }
    MultiByteToWideChar(cd->from, strict, *in, n, buffer, wide);
    BOOL lost = FALSE;
    BOOL* lostp = cd->to == CP_UTF8 ? NULL : &lost;
    int bytes = WideCharToMultiByte(cd->to, 0, buffer, wide, NULL, 0, NULL, lostp);
    if (bytes <= 0 || lost) {
        free(buffer);
        errno = EILSEQ;
        return (size_t)-1;
    }
    if ((size_t)bytes > *outleft) {
        free(buffer);
        errno = E2BIG;
        return (size_t)-1;
    }
    WideCharToMultiByte(cd->to, 0, buffer, wide, *out, bytes, NULL, NULL);
    free(buffer);
    *in += n;
    *inleft = 0;
    *out += bytes;
    *outleft -= (size_t)bytes;
    return 0;
}

int iconv_close(iconv_t cd) {
    free(cd);
    return 0;
}
