// The storage mode the frame applies, handed to every screen that talks to the engine.
import { createContext, useContext, useMemo } from "react";
import { engineApi, type Api, type StorageMode } from "./client";

export const StorageModeContext = createContext<StorageMode>("local");

export function useStorageMode(): StorageMode {
  return useContext(StorageModeContext);
}

/** The engine under the current storage mode, for requests that run to their end (saves, deletions). */
export function useApi(): Api {
  const mode = useStorageMode();
  return useMemo(() => engineApi(mode), [mode]);
}
