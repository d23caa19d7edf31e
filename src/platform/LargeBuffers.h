#pragma once

// Commands on a whole book allocate buffers of tens of megabytes. Kept in the
// heap once freed, they serve the next command without the kernel handing
// out and zeroing fresh pages every time; the peak stays what it was. A
// setting of the whole process, made once at its start.
void KeepLargeBuffersForReuse();
