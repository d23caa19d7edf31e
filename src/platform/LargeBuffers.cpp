/*
 * Raises glibc's mmap and trim thresholds so that large freed buffers stay for reuse.
 */
#include "platform/LargeBuffers.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

void KeepLargeBuffersForReuse()
{
#ifdef __GLIBC__
    constexpr int kLargestKeptBuffer = 512 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargestKeptBuffer);
    mallopt(M_TRIM_THRESHOLD, kLargestKeptBuffer);
#endif
}
