// "config.ini": read afresh on every call, through the bare-name search paths.
#include "engine/core/KedoConfig.h"

#include "engine/core/KedoFile.h"
#include "engine/core/KedoJournal.h"
#include "host/os/OS.h"

int GetConfigInt(const char* key, bool journal) {
    // Reading settings is not part of the simulation: nothing here reaches the value stream.
    KedoValue::DisableIO();
    int value = 0;
    {
        KedoFile file("config.ini", "r");
        if (file.GetEntry() >= 0 && key && file.ReadSectionToken("[default]", key, " = %d", &value) != 1) {
            value = 0;
            // A key that is simply absent reads 0 in silence; a file that cannot hold any key, or
            // a key whose value cannot be read, is a mistake in the file that the player should see.
            file.Rewind();
            if (!file.FindToken("[default]"))
                host::os::Report("config.ini: no \"[default]\" section; \"%s\" reads 0\n", key);
            else if (file.FindToken(key))
                host::os::Report(
                    "config.ini: \"%s\" is not followed by \" = \" and a whole number; it reads 0\n", key);
        }
        if (journal) KedoJournal::Record(value);
    }
    KedoValue::EnableIO();
    return value;
}
