// The React side of the graph: toolbar, legend, breadcrumbs and live notices.
import { useLayoutEffect, useRef, useState, type RefObject } from "react";
import type { TextFn } from "../../i18n/AppLang";
import { Button, Chip, SearchField, cx } from "../../kit";
import { GRAPH_THEMES, themeLabel, themeOf, type ActivityNotice, type Lang, type LegendEntry, type WheelStep } from "./model";
import { scrollCue } from "./view/scrollCue";

/** Follows whether the box hides projects above or below what it shows, as it scrolls or resizes. */
function useScrollCue(body: RefObject<HTMLDivElement | null>, open: boolean, content: unknown) {
  const [cue, setCue] = useState({ above: false, below: false });
  useLayoutEffect(() => {
    const el = body.current;
    if (!open || !el) return;
    const update = () =>
      setCue((was) => {
        const now = scrollCue(el);
        return now.above === was.above && now.below === was.below ? was : now;
      });
    update();
    el.addEventListener("scroll", update, { passive: true });
    const resized = typeof ResizeObserver === "function" ? new ResizeObserver(update) : null;
    resized?.observe(el);
    return () => {
      el.removeEventListener("scroll", update);
      resized?.disconnect();
    };
  }, [body, open, content]);
  return cue;
}

export interface ToolbarProps {
  t: TextFn;
  search: string;
  onSearch: (text: string) => void;
  wheel: boolean;
  onLayout: () => void;
  onRecentre: () => void;
  onRefresh: () => void;
  labelsOn: boolean;
  onLabels: () => void;
  showDensity: boolean;
  density: number;
  shown: number;
  onDensity: (d: number) => void;
  onFullScreen: () => void;
}

export function GraphToolbar(p: ToolbarProps) {
  const { t } = p;
  return (
    <div className="gr-toolbar">
      <div className="gr-search">
        <SearchField value={p.search} onChange={p.onSearch} placeholder={t("Rechercher un souvenir", "Search for a memory")} slashFocus />
      </div>
      <Button size="sm" className={cx(p.wheel && "is-on")} aria-pressed={p.wheel} onClick={p.onLayout}>
        {t("Roue", "Wheel")}
      </Button>
      <Button size="sm" onClick={p.onRecentre}>
        {t("Recentrer", "Recentre")}
      </Button>
      <Button size="sm" onClick={p.onRefresh}>
        {t("Rafraîchir", "Refresh")}
      </Button>
      <Button size="sm" className={cx(p.labelsOn && "is-on")} aria-pressed={p.labelsOn} onClick={p.onLabels}>
        {t("Textes", "Labels")}
      </Button>
      {p.showDensity && (
        <label className="gr-density">
          {t("Densité", "Density")}
          <input
            type="range"
            min={1}
            max={10}
            step={1}
            value={p.density}
            aria-label={t("Densité du graphe", "Graph density")}
            onChange={(e) => p.onDensity(Number(e.target.value))}
          />
          <span className="gr-density-count">
            {p.shown} {t("nœud", "node")}
            {p.shown > 1 ? "s" : ""}
          </span>
        </label>
      )}
      {!p.wheel && (
        <Button size="sm" onClick={p.onFullScreen}>
          {t("Plein écran", "Full screen")}
        </Button>
      )}
    </div>
  );
}

export interface LegendProps {
  t: TextFn;
  lang: Lang;
  legend: readonly LegendEntry[];
  open: boolean;
  onToggle: () => void;
  selected: string | null;
  onProject: (name: string) => void;
}

export function GraphLegend({ t, lang, legend, open, onToggle, selected, onProject }: LegendProps) {
  const groups = GRAPH_THEMES.map((theme) => ({
    theme,
    entries: legend.filter((e) => themeOf(e.name) === theme.key),
  })).filter((g) => g.entries.length);
  const body = useRef<HTMLDivElement>(null);
  const cue = useScrollCue(body, open, legend);
  return (
    <div className="gr-legend">
      <button type="button" className="gr-legend-head" aria-expanded={open} onClick={onToggle}>
        <span className={cx("gr-caret", open && "is-open")} aria-hidden="true">▸</span>
        {t("Neurones", "Neurons")} · {legend.length}
        {selected && <em> · {selected}</em>}
      </button>
      {open && (
        <div
          ref={body}
          className={cx("gr-legend-body app-scroll", cue.above && "is-more-above", cue.below && "is-more-below")}
        >
          {groups.map(({ theme, entries }) => (
            <div key={theme.key} className="gr-legend-group">
              <div className="gr-legend-theme">{themeLabel(theme.key, lang)}</div>
              <div className="gr-legend-chips">
                {entries.map((e) => (
                  <Chip key={e.name} active={e.name === selected} onClick={() => onProject(e.name)} title={e.name}>
                    <span className="gr-chip-name">{e.name}</span>
                    {/* Not drawn in the flex row, the space keeps name and count apart in the spoken name. */}
                    {" "}
                    <small>{e.count}</small>
                  </Chip>
                ))}
              </div>
            </div>
          ))}
        </div>
      )}
      {open && cue.below && (
        <span className="gr-legend-more" aria-hidden="true">
          ▾
        </span>
      )}
    </div>
  );
}

export interface CrumbsProps {
  t: TextFn;
  path: readonly WheelStep[];
  onTruncate: (k: number) => void;
  onRotate: (d: number) => void;
}

export function GraphCrumbs({ t, path, onTruncate, onRotate }: CrumbsProps) {
  return (
    <div className="gr-crumbs">
      <div className="gr-crumbs-row">
        <button type="button" className={cx("gr-crumb", path.length === 0 && "is-on")} onClick={() => onTruncate(0)}>
          {t("Mémoire", "Memory")}
        </button>
        {path.map((step, i) => (
          <span key={i} className="gr-crumb-sep">
            ›
            <button type="button" className={cx("gr-crumb", i === path.length - 1 && "is-on")} onClick={() => onTruncate(i + 1)}>
              {step.label}
            </button>
          </span>
        ))}
      </div>
      <div className="gr-arrows">
        <Button size="sm" aria-label={t("Tourner la roue vers la gauche", "Rotate the wheel left")} onClick={() => onRotate(-1)}>
          ‹
        </Button>
        <Button size="sm" aria-label={t("Tourner la roue vers la droite", "Rotate the wheel right")} onClick={() => onRotate(1)}>
          ›
        </Button>
      </div>
    </div>
  );
}

export function activityText(t: TextFn, notice: ActivityNotice): string {
  if (notice.kind === "store") return t("Votre IA enregistre un souvenir", "Your AI is saving a memory");
  if (notice.count === 1) return t("Votre IA consulte un souvenir", "Your AI is recalling a memory");
  return t(`Votre IA consulte ${notice.count} souvenirs`, `Your AI is recalling ${notice.count} memories`);
}

export function plusText(t: TextFn, count: number): string {
  return "+" + count + " " + (count > 1 ? t("souvenirs", "memories") : t("souvenir", "memory"));
}

export function linkCountText(t: TextFn, n: number): string {
  const s = n > 1 ? "s" : "";
  return t(`${n} lien${s} dans le graphe`, `${n} link${s} in the graph`);
}
