// Marks a symbol for export from a deliverable; everything else is hidden.
#pragma once

#define CV_EXPORT __attribute__((visibility("default")))
