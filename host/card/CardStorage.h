// The thin file layer under a card image: a slot's folder holds "card.bin" (the header) and, per
// used directory entry NNN, "NNNN.dat" (the file's data) and "NNNN.sta" (its status record).
// Every file is replaced atomically: written to a new file, flushed, renamed over the old one.
#pragma once

#include "host/card/CardImage.h"

#include <string>

namespace host::card {

// Reads the card in `folder`. False with a message when there is no readable card header. A
// damaged status record or a data file that does not match it leaves that entry damaged (and is
// reported); nothing on the host is changed.
bool LoadCard(const std::string& folder, CardImage& image, std::string& error);
// Removes the new files that writes cut short left in `folder` (their old files stand).
void RemoveStrayNewFiles(const std::string& folder);
// Writes a whole freshly formatted card (the folder is made; old card files are removed).
bool StoreFormatted(const std::string& folder, const CardImage& image, std::string& error);
bool StoreData(const std::string& folder, int32_t fileNo, const std::vector<uint8_t>& data,
               std::string& error);
bool StoreStatus(const std::string& folder, int32_t fileNo, const CardImage& image, std::string& error);
// Removes the entry's status record, then its data.
bool RemoveEntry(const std::string& folder, int32_t fileNo, std::string& error);

// Writes `size` bytes to `path` through a new file that is flushed and renamed over it.
bool WriteFileAtomic(const std::string& path, const uint8_t* bytes, std::size_t size, std::string& error);
// The next atomic write runs `hook` once, after `cutAt` bytes (half the file when cutAt is
// kCutAtHalf; all of it when the file is shorter) reached the new file and before the rest.
constexpr std::size_t kCutAtHalf = ~std::size_t(0);
void SetStorageTornWriteHook(void (*hook)(), std::size_t cutAt = kCutAtHalf);
// Writes the first `size` bytes over the start of the entry's data file in place, as a console
// card's sectors are written, without a new file.
bool StoreDataInPlace(const std::string& folder, int32_t fileNo, const uint8_t* bytes, std::size_t size,
                      std::string& error);

} // namespace host::card
