// The host's sources of frames from files: Y4MSource, VideoSource, RawSource.
#pragma once

class ScriptEnvironment;

void RegisterFileSources(ScriptEnvironment& env);
