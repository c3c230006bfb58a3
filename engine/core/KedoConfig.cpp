// "config.ini": read afresh on every call, through the bare-name search paths.
#include "engine/core/KedoConfig.h"

#include "engine/core/KedoFile.h"
#include "engine/core/KedoJournal.h"

int GetConfigInt(const char* key, bool journal) {
    // Reading settings is not part of the simulation: nothing here reaches the value stream.
    KedoValue::DisableIO();
    int value = 0;
    {
        KedoFile file("config.ini", "r");
        if (file.GetEntry() >= 0 && key && file.ReadSectionToken("[default]", key, " = %d", &value) != 1)
            value = 0;
        if (journal) KedoJournal::Record(value);
    }
    KedoValue::EnableIO();
    return value;
}
