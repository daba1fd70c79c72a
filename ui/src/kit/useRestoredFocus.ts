import { useEffect } from "react";

/**
 * While `open`, remembers the element that had the focus when it opened and runs `take`; on
 * closing gives the focus back (only when still in the document if `onlyIfConnected`).
 */
export function useRestoredFocus(open: boolean, take: () => void, onlyIfConnected: boolean): void {
  useEffect(() => {
    if (!open) return;
    const before = document.activeElement as HTMLElement | null;
    take();
    return () => {
      if (!before || typeof before.focus !== "function") return;
      if (onlyIfConnected && !before.isConnected) return;
      before.focus();
    };
    // `take` is read once, when the element opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);
}
