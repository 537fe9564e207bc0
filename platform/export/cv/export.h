// Marks a symbol for export from a deliverable; everything else is hidden.
#pragma once

#define CV_EXPORT __attribute__((visibility("default")))
// Keeps a member of an exported class inside the deliverable.
#define CV_HIDDEN __attribute__((visibility("hidden")))
