// How much of this process sits in memory, read the way its system tells it.
#pragma once

// What the process holds, in bytes: the allocator first hands back the free
// pages it keeps for reuse, so that a busy stretch of play does not read as
// growth.
long resident_bytes();
