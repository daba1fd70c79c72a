// The frame's watch of the memory total, for the views that follow it too.
import { createContext, useContext } from "react";
import type { TotalWatch } from "./totalWatch";

export const TotalWatchContext = createContext<TotalWatch | null>(null);

export function useTotalWatchContext(): TotalWatch | null {
  return useContext(TotalWatchContext);
}
