import { useEffect, useState } from "react";
import type { Api } from "../../api/client";
import { ApiError } from "../../api/client";
import { listMemories, type Memory } from "../../api/requests";
import { useRequest } from "../../api/useRequest";
import type { HomeViewProps } from "../../frame/viewProps";
import type { ViewKey } from "../../frame/views";
import { useAppLang, useAppText } from "../../i18n/AppLang";
import { Button, Card, EmptyState, PageHeader, SkeletonCard, Stat, Toast } from "../../kit";
import { MemoryCard } from "../../memory/MemoryCard";
import { MemoryDrawer } from "../../memory/MemoryDrawer";
import { repliedMemories } from "../../memory/memoryRequests";
import { relativeTime } from "../../memory/relativeTime";
import { InstructionsCard } from "./InstructionsCard";
import { instructionsPending, markInstructionsDone } from "./instructionsStorage";
import { topProjects } from "./topProjects";
import "../../memory/memory.css";
import "./home.css";

const RECENT_LIMIT = 6;
const PLACEHOLDER_CARDS = 3;
const NONE = "—";
const storage = () => window.localStorage;

interface Shortcut {
  view: ViewKey;
  title: [string, string];
  lead: [string, string];
}

const SHORTCUTS: Shortcut[] = [
  {
    view: "graph",
    title: ["Explorer le graphe", "Explore the graph"],
    lead: ["Les liens entre vos souvenirs, en direct.", "The links between your memories, live."],
  },
  {
    view: "memory",
    title: ["Parcourir les souvenirs", "Browse your memories"],
    lead: ["Rechercher, lire, ajouter.", "Search, read, add."],
  },
  {
    view: "setup",
    title: ["Connecter une IA", "Connect an AI"],
    lead: ["Claude, Cursor, VS Code : un clic, et ils se souviennent.", "Claude, Cursor, VS Code: one click, and they remember."],
  },
];

const loadRecent = async (api: Api) => repliedMemories(await listMemories(api, null, RECENT_LIMIT));

export function HomeView({ stats, projects, projectsReady = true, onNavigate, onPickProject, onChanged }: HomeViewProps) {
  const t = useAppText();
  const { lang } = useAppLang();
  const [showInstructions, setShowInstructions] = useState(false);
  const request = useRequest(loadRecent);
  const recent = request.data ?? [];
  const loading = request.loading;
  const [dismissed, setDismissed] = useState<unknown>();
  const [selected, setSelected] = useState<Memory | null>(null);

  useEffect(() => setShowInstructions(instructionsPending(storage)), []);

  const failure = request.failure;
  let toast = "";
  if (failure !== undefined && failure !== dismissed) {
    toast =
      failure instanceof ApiError
        ? failure.message
        : t("Impossible de charger les souvenirs récents.", "Couldn't load your recent memories.");
  }

  const top = topProjects(projects);
  const memoriesFigure = stats ? (stats.total ?? recent.length) : loading ? NONE : recent.length;
  const lastActivity = loading ? NONE : relativeTime(recent[0]?.created_at, new Date(), lang) || NONE;

  return (
    <div className="app-scroll flex-1 min-h-0" data-screen="home">
      <div className="app-page">
        <PageHeader
          title={t("Accueil", "Home")}
          lead={t("Votre mémoire, partagée par toutes vos IA.", "Your memory, shared by all your AIs.")}
        />
        {showInstructions && (
          <InstructionsCard
            onDone={() => {
              markInstructionsDone(storage);
              setShowInstructions(false);
            }}
          />
        )}
        <div className="hm-figures">
          <Card>
            <Stat label={t("Souvenirs", "Memories")} value={memoriesFigure} />
          </Card>
          <Card>
            <Stat label={t("Neurones", "Neurons")} value={projectsReady ? projects.length : NONE} />
          </Card>
          <Card>
            <Stat label={t("Neurone le plus actif", "Most active neuron")} value={top[0]?.name ?? NONE} />
          </Card>
          <Card>
            <Stat label={t("Dernière activité", "Last activity")} value={lastActivity} />
          </Card>
        </div>
        <div className="hm-shortcuts">
          {SHORTCUTS.map((shortcut) => (
            <Card key={shortcut.view} interactive role="button" tabIndex={0} onClick={() => onNavigate(shortcut.view)}>
              <h2 className="hm-shortcut-title">{t(...shortcut.title)}</h2>
              <p className="hm-shortcut-lead">{t(...shortcut.lead)}</p>
            </Card>
          ))}
        </div>
        <div className="hm-columns">
          <section>
            <h2 className="hm-heading">{t("Récemment", "Recently")}</h2>
            <div className="hm-recent">
              {loading ? (
                Array.from({ length: PLACEHOLDER_CARDS }, (_, i) => <SkeletonCard key={i} />)
              ) : recent.length === 0 ? (
                <div className="hm-dashed">
                  <EmptyState
                    title={t("Rien de récent", "Nothing recent")}
                    lead={t(
                      "Les derniers souvenirs enregistrés par vos IA apparaîtront ici.",
                      "The latest memories saved by your AIs will appear here.",
                    )}
                    action={<Button onClick={() => onNavigate("memory")}>{t("Parcourir les souvenirs", "Browse your memories")}</Button>}
                  />
                </div>
              ) : (
                recent.map((memory) => <MemoryCard key={memory.id} memory={memory} compact onOpen={() => setSelected(memory)} />)
              )}
            </div>
          </section>
          <section>
            <h2 className="hm-heading">{t("Vos neurones", "Your neurons")}</h2>
            {top.length === 0 ? (
              <div className="hm-dashed">
                <EmptyState
                  title={t("Aucun neurone", "No neurons yet")}
                  lead={t(
                    "Vos souvenirs sont classés en neurones dès qu'une IA en enregistre.",
                    "Your memories are sorted into neurons as soon as an AI saves one.",
                  )}
                  action={<Button onClick={() => onNavigate("memory")}>{t("Ajouter un souvenir", "Add a memory")}</Button>}
                />
              </div>
            ) : (
              <div className="hm-projects">
                {top.map((project) => (
                  <button
                    key={project.name}
                    type="button"
                    className="hm-project"
                    onClick={() => {
                      onPickProject(project.name);
                      onNavigate("graph");
                    }}
                  >
                    <span className="hm-project-dot" aria-hidden="true" />
                    <span className="hm-project-name" title={project.name}>
                      {project.name}
                    </span>
                    {typeof project.count === "number" && <span className="hm-project-count">{project.count}</span>}
                  </button>
                ))}
              </div>
            )}
          </section>
        </div>
      </div>
      <MemoryDrawer
        memory={selected}
        onClose={() => setSelected(null)}
        onDeleted={(id) => {
          request.setData((current) => current?.filter((m) => m.id !== id));
          onChanged();
        }}
      />
      <Toast message={toast} onClose={() => setDismissed(failure)} />
    </div>
  );
}
