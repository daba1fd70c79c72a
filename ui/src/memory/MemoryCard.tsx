import type { Memory } from "../api/requests";
import { useAppLang } from "../i18n/AppLang";
import { Card, cx } from "../kit";
import { ImportanceDots } from "./ImportanceDots";
import { memoryTypeLabel } from "./memoryTypes";
import { relativeTime } from "./relativeTime";

export interface MemoryCardProps {
  memory: Memory;
  onOpen: () => void;
  /** Two lines of content and no importance (home), else three lines with the importance dots. */
  compact?: boolean;
}

/** A memory in a list: its content cut to a few lines and its meta row; opens the drawer. */
export function MemoryCard({ memory, onOpen, compact = false }: MemoryCardProps) {
  const { lang } = useAppLang();
  return (
    <Card interactive role="button" tabIndex={0} className="mem-card" onClick={onOpen}>
      <p className={cx("mem-card-content", compact && "mem-card-content--short")}>{memory.content}</p>
      <div className="mem-meta">
        {memory.project && <span className="mem-project">{memory.project}</span>}
        <span>{memoryTypeLabel(memory.type, lang)}</span>
        {memory.created_at && <span>{relativeTime(memory.created_at, new Date(), lang)}</span>}
        {!compact && <ImportanceDots value={memory.importance} />}
      </div>
    </Card>
  );
}
