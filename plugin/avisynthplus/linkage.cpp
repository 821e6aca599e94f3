// AviSynth+'s inline functions of avisynth.h call into the host through this
// table, which AvisynthPluginInit3 sets once, before any of them runs. It is
// the library's own (hidden, and kept out of the export map): a visible one
// would bind to the host's and crash it.
#include <avisynth.h>

const AVS_Linkage* AVS_linkage = nullptr;
