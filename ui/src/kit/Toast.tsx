import { useEffect, useRef } from "react";
import { createPortal } from "react-dom";
import { useAppText } from "../i18n/AppLang";

export interface ToastProps {
  message: string;
  onClose: () => void;
  duration?: number;
}

/** The frame's stack of bottom notices; a toast shown inside the frame joins it. */
export const NOTICES_CLASS = "app-notices";

/** A message at the bottom centre; closes itself `duration` after the message last changed. */
export function Toast({ message, onClose, duration = 5000 }: ToastProps) {
  const t = useAppText();
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    if (!message) return;
    const timer = setTimeout(() => close.current(), duration);
    return () => clearTimeout(timer);
  }, [message, duration]);

  if (!message) return null;
  const toast = (
    <div className="app-toast" role="alert">
      <svg width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" aria-hidden="true">
        <circle cx="12" cy="12" r="10" />
        <path d="M12 8v4M12 16h.01" />
      </svg>
      <span>{message}</span>
      <button type="button" className="app-toast-close" aria-label={t("Fermer", "Close")} onClick={onClose}>
        ×
      </button>
    </div>
  );
  const stack = document.querySelector(`.${NOTICES_CLASS}`);
  return stack ? createPortal(toast, stack) : toast;
}
