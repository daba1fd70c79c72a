import { useEffect, useState, type ReactNode } from "react";
import { ApiError } from "../api/client";
import { memoryImportance, type Memory } from "../api/requests";
import { useApi } from "../api/StorageMode";
import { useAppLang, useAppText } from "../i18n/AppLang";
import { Badge, Button, ConfirmDialog, Drawer, ErrorLine } from "../kit";
import { ImportanceDots } from "./ImportanceDots";
import { deleteMemory } from "./memoryRequests";
import { memoryTypeLabel } from "./memoryTypes";
import { relativeTime } from "./relativeTime";
import "./memory.css";

export interface MemoryDrawerProps {
  memory: Memory | null;
  onClose: () => void;
  onDeleted: (id: Memory["id"]) => void;
  /** Shown at the end of the meta row. */
  meta?: ReactNode;
  /** Placed before the delete button. */
  actions?: ReactNode;
}

/** One memory in full, with its deletion behind a confirmation. */
export function MemoryDrawer({ memory, onClose, onDeleted, meta, actions }: MemoryDrawerProps) {
  const t = useAppText();
  const { lang } = useAppLang();
  const api = useApi();
  const [error, setError] = useState("");
  const [confirming, setConfirming] = useState(false);
  const id = memory?.id;

  useEffect(() => {
    setError("");
    setConfirming(false);
  }, [id]);

  if (!memory) return null;

  const confirmDelete = async () => {
    try {
      await deleteMemory(api, memory.id);
    } catch (failure) {
      setConfirming(false);
      setError(
        failure instanceof ApiError
          ? failure.message
          : t("La suppression a échoué. Réessayez.", "The deletion failed. Please try again."),
      );
      return;
    }
    setConfirming(false);
    onDeleted(memory.id);
    onClose();
  };

  const tags = memory.tags ?? [];
  return (
    <Drawer open onClose={onClose} title={memory.project || t("Souvenir", "Memory")}>
      <div className="mem-drawer-meta">
        <Badge>{memoryTypeLabel(memory.type, lang)}</Badge>
        {memory.created_at && <span className="mem-time">{relativeTime(memory.created_at, new Date(), lang)}</span>}
        <ImportanceDots value={memoryImportance(memory)} />
        {meta && <span className="mem-drawer-extra">{meta}</span>}
      </div>
      <p className="mem-drawer-content">{memory.content}</p>
      {tags.length > 0 && (
        <div className="mem-drawer-tags">
          {tags.map((tag, i) => (
            <Badge key={i} tone="muted">
              {tag}
            </Badge>
          ))}
        </div>
      )}
      {error && <ErrorLine message={error} />}
      <div className="mem-drawer-actions">
        {actions}
        <Button variant="danger" size="sm" onClick={() => setConfirming(true)}>
          {t("Supprimer", "Delete")}
        </Button>
      </div>
      <ConfirmDialog
        open={confirming}
        title={t("Supprimer ce souvenir ?", "Delete this memory?")}
        body={t(
          "Il disparaîtra pour toutes vos IA. Cette action est définitive.",
          "It will disappear for all your AIs. This action is permanent.",
        )}
        confirmLabel={t("Supprimer", "Delete")}
        onConfirm={confirmDelete}
        onCancel={() => setConfirming(false)}
      />
    </Drawer>
  );
}
