/* A small iconv for the Windows build of the QR decoder, over the system's code pages.
   It converts between the encodings the decoder asks for (UTF-8, ISO-8859-1, Shift JIS,
   Big5) and reports what it cannot convert as EILSEQ, like iconv does. */
#ifndef ZORBEL_ICONV_SHIM_H
#define ZORBEL_ICONV_SHIM_H
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zorbel_iconv* iconv_t;

iconv_t iconv_open(const char* to, const char* from);
size_t iconv(iconv_t cd, char** in, size_t* inleft, char** out, size_t* outleft);
int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif
#endif
