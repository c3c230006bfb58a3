// The stock explosion classes by the size of what blows up, strictly above each step: "explosion5"
// up to 5, then 10, 20 (to 25), 50, 100 and "explosion200" above 100. Destroyed units and the
// explosion class both pick from it.
#pragma once

inline const char* StockExplosionName(float size) {
    if (size > 100.0f) return "explosion200";
    if (size > 50.0f) return "explosion100";
    if (size > 25.0f) return "explosion50";
    if (size > 10.0f) return "explosion20";
    if (size > 5.0f) return "explosion10";
    return "explosion5";
}
