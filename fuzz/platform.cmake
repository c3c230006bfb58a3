# platform: the memory card's header and status records, the fast loader's memory images.
kedo_fuzz(card_records fuzz_card_records.cpp LIBS host_card)
kedo_fuzz(fastload_image fuzz_fastload_image.cpp LIBS platform)
