/* The contract between the Dock (any host program) and the TovrinDockTile library:
 * a plain C interface, so host and plug-in share no C++ types across dlopen. */
#ifndef TOVRIN_DOCK_TILE_ABI_H
#define TOVRIN_DOCK_TILE_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TOVRIN_DOCK_TILE_ABI_VERSION 1u

/* A tile the host hands over. The host keeps it (and its context) alive until it
 * takes the tile away again or destroys the plug-in. Every call comes on the host's
 * main thread, which runs the thread's default sd-event loop. */
typedef struct TovrinDockTile {
  uint32_t abiVersion; /* TOVRIN_DOCK_TILE_ABI_VERSION */
  void* context;
  /* The tile's size in points (one pixel per point here). */
  void (*size)(void* context, double* width, double* height);
  /* Shows new content: straight (not premultiplied) RGBA, top row first, rows of
   * width * 4 bytes. The pixels are valid only during the call. */
  void (*display)(void* context, const uint8_t* rgba, uint32_t width, uint32_t height);
} TovrinDockTile;

/* The principal class, TovrinDockTilePlugIn: create it, give it a tile (or NULL to
 * take the tile away), destroy it. */
void* TovrinDockTilePlugInCreate(void);
void TovrinDockTilePlugInSetDockTile(void* plugIn, const TovrinDockTile* tile);
void TovrinDockTilePlugInDestroy(void* plugIn);

typedef void* (*TovrinDockTilePlugInCreateFunction)(void);
typedef void (*TovrinDockTilePlugInSetDockTileFunction)(void*, const TovrinDockTile*);
typedef void (*TovrinDockTilePlugInDestroyFunction)(void*);

#ifdef __cplusplus
}
#endif

#endif
