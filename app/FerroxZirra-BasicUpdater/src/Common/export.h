// Marks the functions the updater library exports; everything else stays hidden.
#pragma once

#define FZ_EXPORT __attribute__((visibility("default")))
