import { useId, useRef, type MouseEvent, type ReactNode } from "react";
import { useAppText } from "../i18n/AppLang";
import { Button } from "./Button";
import { useModalDialog } from "./useModalDialog";

export interface DrawerProps {
  open: boolean;
  onClose: () => void;
  title: ReactNode;
  children?: ReactNode;
}

export function Drawer({ open, ...props }: DrawerProps) {
  return open ? <DrawerPanel {...props} /> : null;
}

/** Whether a click landed on the dialog's backdrop, which the browser reports on the dialog itself. */
function onBackdrop(event: MouseEvent<HTMLDialogElement>): boolean {
  if (event.target !== event.currentTarget) return false;
  const box = event.currentTarget.getBoundingClientRect();
  const { clientX: x, clientY: y } = event;
  return x < box.left || x > box.right || y < box.top || y > box.bottom;
}

function DrawerPanel({ onClose, title, children }: Omit<DrawerProps, "open">) {
  const t = useAppText();
  const titleId = useId();
  const dialog = useRef<HTMLDialogElement>(null);
  useModalDialog(dialog, { onCancel: onClose, focus: () => dialog.current?.focus(), onlyIfConnected: false });

  return (
    <dialog
      ref={dialog}
      className="k-drawer"
      aria-labelledby={titleId}
      tabIndex={-1}
      onClick={(event) => onBackdrop(event) && onClose()}
    >
      <div className="k-drawer-head">
        <h2 id={titleId}>{title}</h2>
        <Button variant="ghost" size="sm" aria-label={t("Fermer", "Close")} onClick={onClose}>
          {t("Fermer", "Close")}
        </Button>
      </div>
      {children}
    </dialog>
  );
}
