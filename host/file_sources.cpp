/*
 * Makes three file readers callable from scripts, passing the stream settings to two of their
 * creators as an untyped pointer.
 */
#include "host/file_sources.h"

#include "host/raw_source.h"
#include "host/script_environment.h"
#include "host/video_source.h"
#include "host/y4m_source.h"

void RegisterFileSources(ScriptEnvironment& env, const StreamReading* streams) {
    // The creator only reads the settings.
    env.AddFunction("Y4MSource", "s[frames]i", CreateY4MSource, const_cast<StreamReading*>(streams));
    // This creator gets no stream settings, so its user data is null.
    env.AddFunction("VideoSource", "s[pixel_type]s[track]i[cache]b", CreateVideoSource, nullptr);
    env.AddFunction("RawSource", "sii[pixel_type]s[fps_num]i[fps_den]i[frames]i", CreateRawSource,
                    const_cast<StreamReading*>(streams));
}
