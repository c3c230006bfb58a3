// The language of the game's texts, picked on the command line.
#pragma once

// 0 English, 1 German, 2 French, 3 Spanish, 4 Italian, 5 Japanese.
extern int gLanguage;
constexpr int kLanguageJapanese = 5;
