#pragma once
// The smallest imagery fetcher: it says hello on its own thread and fetches
// nothing. It stands in until the imagery fetchers of this folder are built.
//
// Thread-safety: as in ImageFetcherThread.h.

#include "imaging/ImageFetcherThread.h"

class StandInImageFetcher : public imageFetcherThread {
public:
    void imageFetcherThreadMethod(qnd::MessagePort* mainThreadPort) override;
};
