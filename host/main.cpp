// The huemimic command. For now it loads the plug-in and lists what it registers.
#include <cstdio>
#include <exception>

#include "host/script_environment.h"

int main(int argc, char** argv) {
    try {
        ScriptEnvironment env;
        const std::string path = argc > 2 && std::string(argv[1]) == "--plugin" ? argv[2] : DefaultPluginPath();
        const std::string name = env.LoadPlugin(path);
        std::printf("%s (%s)\n", name.c_str(), path.c_str());
        for (const RegisteredFunction& function : env.Functions()) {
            std::printf("  %s \"%s\"\n", function.name.c_str(), function.signature_text.c_str());
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "huemimic: %s\n", error.what());
        return 1;
    }
}
