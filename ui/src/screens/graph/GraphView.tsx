import { useCallback, useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from "react";
import type { Memory } from "../../api/requests";
import { useApi } from "../../api/StorageMode";
import { useTotalWatchContext } from "../../api/TotalWatchContext";
import type { GraphViewProps } from "../../frame/viewProps";
import { useAppLang, useAppText } from "../../i18n/AppLang";
import { Button, EmptyState, ErrorLine, Spinner, cx } from "../../kit";
import { MemoryDrawer } from "../../memory/MemoryDrawer";
import { GraphRenderer } from "./draw/renderer";
import { GraphCrumbs, GraphLegend, GraphToolbar, activityText, linkCountText, plusText } from "./GraphPanels";
import { GraphModel, liveNotices, type GraphReplyNode, type Lang } from "./model";
import { GraphControls } from "./view/controls";
import { createGraphUi, type GraphUi } from "./view/uiState";
import "./graph.css";

const NARROW_QUERY = "(max-width: 640px)";

interface Graph {
  model: GraphModel;
  ui: GraphUi;
  controls: GraphControls;
}

function drawerMemory(node: GraphReplyNode): Memory {
  return {
    id: node.id,
    content: node.content || node.label || "",
    project: node.project,
    type: node.type,
    importance: node.importance,
    tags: node.tags,
    created_at: node.created_at,
  };
}

function linkCount(model: GraphModel, id: string): number {
  return (model.graph.data?.edges ?? []).filter((e) => e.source === id || e.target === id).length;
}

/** The toolbar's bottom and the legend's box, in stage pixels. */
function measureCovered(wrap: HTMLElement, ui: GraphUi): void {
  const stage = wrap.getBoundingClientRect();
  const toolbar = wrap.querySelector(".gr-toolbar")?.getBoundingClientRect();
  const legend = wrap.querySelector(".gr-legend")?.getBoundingClientRect();
  ui.covered = {
    top: toolbar ? toolbar.bottom - stage.top : 0,
    legend: legend ? { x: legend.left - stage.left, y: legend.top - stage.top, w: legend.width, h: legend.height } : null,
  };
  wrap.style.setProperty("--gr-top", `${Math.round(ui.covered.top) + 14}px`);
}

const noStore = () => () => {};
const noVersion = () => 0;

const toLang = (lang: string): Lang => (lang === "fr" ? "fr" : "en");

/** The memory graph: a canvas drawn by its own frame loop, with React panels over it. */
export function GraphView({ activeProject, onChanged }: GraphViewProps) {
  const t = useAppText();
  const lang = toLang(useAppLang().lang);
  const [graph, setGraph] = useState<Graph | null>(null);
  const [legendOpen, setLegendOpen] = useState(() => !globalThis.matchMedia?.(NARROW_QUERY).matches);
  const [cinema, setCinema] = useState(false);
  // Every change of the model or of the view's shared state draws the panels again.
  useSyncExternalStore(graph?.model.subscribe ?? noStore, graph?.model.version ?? noVersion);
  const wrap = useRef<HTMLDivElement>(null);
  const stage = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const api = useApi();
  const totals = useTotalWatchContext();
  // What the view opens with; a new storage mode mounts the view afresh.
  const opened = useRef({ project: activeProject ?? "", lang, api, totals });

  useEffect(() => {
    const ui = createGraphUi();
    let renderer: GraphRenderer | null = null;
    const size = () => renderer?.size() ?? null;
    const model = new GraphModel(
      { request: opened.current.api.mode, totals: opened.current.totals, stageSize: size },
      opened.current.project, opened.current.lang);
    const redraw = () => model.changed();
    const controls = new GraphControls(model, ui, {
      openDrawer: (node) => {
        model.drawer = node;
        redraw();
      },
      closeDrawer: () => {
        model.drawer = null;
        redraw();
      },
      changed: redraw,
      size: () => size() ?? { w: 800, h: 600 },
    });
    renderer = new GraphRenderer(canvas.current!, stage.current!, model, ui);
    renderer.start();
    controls.attach(canvas.current!);
    setGraph({ model, ui, controls });
    void model.open();
    return () => {
      model.close();
      controls.detach();
      renderer?.stop();
    };
  }, []);

  useEffect(() => {
    if (!graph) return;
    const project = activeProject ?? "";
    if (project !== opened.current.project) {
      opened.current.project = project;
      void graph.model.setActiveProject(project);
    }
  }, [graph, activeProject]);

  useEffect(() => {
    if (!graph || lang === opened.current.lang) return;
    opened.current.lang = lang;
    void graph.model.setLanguage(lang);
  }, [graph, lang]);

  useEffect(() => {
    if (!graph) return;
    const onChange = () => {
      setCinema(!!wrap.current && document.fullscreenElement === wrap.current);
      graph.controls.resetView();
    };
    document.addEventListener("fullscreenchange", onChange);
    return () => document.removeEventListener("fullscreenchange", onChange);
  }, [graph]);

  useLayoutEffect(() => {
    if (graph && wrap.current) measureCovered(wrap.current, graph.ui);
  });

  useEffect(() => {
    const el = wrap.current;
    if (!graph || !el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => measureCovered(el, graph.ui));
    observer.observe(el);
    return () => observer.disconnect();
  }, [graph]);

  const toggleFullScreen = useCallback(() => {
    const request = document.fullscreenElement ? document.exitFullscreen?.() : wrap.current?.requestFullscreen?.();
    request?.catch(() => {});
  }, []);

  const model = graph?.model;
  const ui = graph?.ui;
  const controls = graph?.controls;
  const wheel = model?.layout === "wheel";
  const notices = model ? liveNotices(model.live) : [];
  const drawer = model?.drawer ?? null;
  const links = model && drawer ? linkCount(model, drawer.id) : 0;
  const legend = model?.graph.legend ?? [];
  const selected = ui?.selectedProject ?? null;

  return (
    <div className="gr-view" data-screen="graph">
      <div ref={wrap} className={cx("gr-wrap", cinema && "is-cinema")}>
        <div ref={stage} className="gr-stage">
          <canvas ref={canvas} className="gr-canvas" role="img" aria-label={t("Graphe de vos souvenirs", "Graph of your memories")} />
        </div>
        {model && ui && controls && (
          <>
            {!cinema && (
              <GraphToolbar
                t={t}
                search={ui.search}
                onSearch={(text) => controls.setSearch(text)}
                wheel={wheel}
                onLayout={() => controls.switchLayout()}
                onRecentre={() => controls.recentre()}
                onRefresh={() => void model.loadGraph()}
                labelsOn={ui.labelsOn}
                onLabels={() => {
                  ui.labelsOn = !ui.labelsOn;
                  model.changed();
                }}
                showDensity={!model.empty && !!model.graph.data}
                density={model.density}
                shown={model.shownCount}
                onDensity={(d) => model.setDensity(d)}
                onFullScreen={toggleFullScreen}
              />
            )}
            {!cinema && legend.length > 0 && (
              <GraphLegend
                t={t}
                lang={lang}
                legend={legend}
                open={legendOpen}
                onToggle={() => setLegendOpen((o) => !o)}
                selected={selected}
                onProject={(p) => controls.projectAction(p)}
              />
            )}
            {wheel && !model.empty && (
              <GraphCrumbs
                t={t}
                path={model.wheelPath}
                onTruncate={(k) => controls.truncate(k)}
                onRotate={(d) => controls.rotate(d)}
              />
            )}
            {notices.map((n) =>
              n.kind === "activity" ? (
                <div key="activity" className="gr-live gr-activity" role="status">
                  {activityText(t, n.notice)}
                </div>
              ) : (
                <div key="plus" className={cx("gr-live gr-plus", notices.length > 1 && "is-second")} role="status">
                  {plusText(t, n.count)}
                </div>
              ),
            )}
            {model.loading && (
              <div className="gr-overlay">
                <Spinner label={t("Chargement du graphe…", "Loading the graph…")} />
              </div>
            )}
            {!model.loading && model.error && (
              <div className="gr-overlay">
                <ErrorLine message={model.error} onRetry={() => void model.loadGraph()} />
              </div>
            )}
            {!model.loading && !model.error && model.empty && (
              <div className="gr-overlay">
                <EmptyState
                  title={t("Votre graphe apparaîtra ici", "Your graph will appear here")}
                  lead={t(
                    "Chaque souvenir enregistré par vos IA devient un point, relié à son projet.",
                    "Every memory saved by your AIs becomes a point, linked to its project.",
                  )}
                />
              </div>
            )}
          </>
        )}
        {model && controls && (
          <MemoryDrawer
            memory={drawer ? drawerMemory(drawer) : null}
            onClose={() => {
              model.drawer = null;
              model.changed();
            }}
            onDeleted={(id) => model.memoryDeleted(String(id), onChanged)}
            meta={links > 0 ? linkCountText(t, links) : undefined}
            actions={
              drawer?.project ? (
                <Button size="sm" onClick={() => controls.projectAction(drawer.project!)}>
                  {!wheel && selected === drawer.project
                    ? t("Retirer le filtre", "Remove the filter")
                    : t("Filtrer sur ce projet", "Filter on this project")}
                </Button>
              ) : undefined
            }
          />
        )}
      </div>
    </div>
  );
}
