import { useCallback, useEffect, useState } from "react";
import { ApiError, type Api } from "../../api/client";
import { listMemories, memoryType, type Memory } from "../../api/requests";
import { useApi } from "../../api/StorageMode";
import { useRequest } from "../../api/useRequest";
import type { MemoriesViewProps } from "../../frame/viewProps";
import { useAppLang, useAppText } from "../../i18n/AppLang";
import { Button, Chip, EmptyState, ErrorLine, PageHeader, SearchField, SkeletonCard } from "../../kit";
import { MemoryCard } from "../../memory/MemoryCard";
import { MemoryDrawer } from "../../memory/MemoryDrawer";
import { repliedMemories, searchMemories, smartStoreMemory } from "../../memory/memoryRequests";
import { memoryTypeLabel, typeCounts } from "../../memory/memoryTypes";
import "../../memory/memory.css";

/** Time between the last change of the search field and the search it asks for. */
export const SEARCH_DEBOUNCE_MS = 300;
const LIST_LIMIT = 100;
const PLACEHOLDER_CARDS = 4;

export function MemoriesView({ activeProject, onChanged }: MemoriesViewProps) {
  const t = useAppText();
  const { lang } = useAppLang();
  const [search, setSearch] = useState("");
  const [query, setQuery] = useState("");
  const [typeFilter, setTypeFilter] = useState<string | null>(null);
  const [draft, setDraft] = useState("");
  const [adding, setAdding] = useState(false);
  const [addError, setAddError] = useState("");
  const [selected, setSelected] = useState<Memory | null>(null);
  const engine = useApi();

  useEffect(() => {
    const timer = setTimeout(() => setQuery(search), SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [search]);

  const list = useRequest(
    useCallback(
      async (api: Api) => {
        const text = query.trim();
        const reply = text !== "" ? await searchMemories(api, text, activeProject) : await listMemories(api, activeProject, LIST_LIMIT);
        return repliedMemories(reply);
      },
      [query, activeProject],
    ),
  );
  const memories = list.data ?? [];
  const { reload, setData } = list;

  useEffect(() => setTypeFilter(null), [query, activeProject]);

  const content = draft.trim();
  const add = async () => {
    if (content === "" || adding) return;
    setAdding(true);
    setAddError("");
    try {
      await smartStoreMemory(engine, content, activeProject);
      setDraft("");
      void reload();
      onChanged();
    } catch (failure) {
      setAddError(failure instanceof ApiError ? failure.message : t("Échec de l'ajout", "Failed to add"));
    } finally {
      setAdding(false);
    }
  };

  let error = addError;
  if (list.failure !== undefined) {
    error = list.failure instanceof ApiError ? list.failure.message : t("Erreur de chargement", "Loading error");
  }

  const types = typeCounts(memories);
  const shown = typeFilter === null ? memories : memories.filter((m) => memoryType(m) === typeFilter);

  let cards;
  if (list.loading) {
    cards = Array.from({ length: PLACEHOLDER_CARDS }, (_, i) => <SkeletonCard key={i} />);
  } else if (shown.length === 0 && list.failure !== undefined) {
    // A load that did not run says nothing about what there is: the error line speaks alone.
    cards = null;
  } else if (shown.length === 0 && search !== "") {
    cards = (
      <EmptyState
        title={t("Aucun résultat", "No results")}
        lead={t(`Rien ne correspond à «\u00a0${search}\u00a0».`, `Nothing matches "${search}".`)}
        action={<Button onClick={() => setSearch("")}>{t("Effacer la recherche", "Clear search")}</Button>}
      />
    );
  } else if (shown.length === 0) {
    cards = (
      <EmptyState
        title={
          activeProject
            ? t(`Aucun souvenir dans ${activeProject}`, `No memories in ${activeProject}`)
            : t("Aucun souvenir pour l'instant", "No memories yet")
        }
        lead={t(
          "Connectez une IA ou ajoutez votre premier souvenir ci-dessus : il sera classé automatiquement.",
          "Connect an AI or add your first memory above: it will be sorted automatically.",
        )}
      />
    );
  } else {
    cards = shown.map((memory) => <MemoryCard key={memory.id} memory={memory} onOpen={() => setSelected(memory)} />);
  }

  return (
    <div className="app-scroll flex-1 min-h-0" data-screen="memories">
      <div className="app-page">
        <PageHeader
          eyebrow={activeProject || t("Tous les neurones", "All neurons")}
          title={t("Souvenirs", "Memories")}
          lead={t("Tout ce que vos IA savent de vous, au même endroit.", "Everything your AIs know about you, in one place.")}
        />
        <div className="mem-tools">
          <SearchField
            value={search}
            onChange={setSearch}
            placeholder={activeProject ? t(`Rechercher dans ${activeProject}`, `Search in ${activeProject}`) : t("Rechercher", "Search")}
            slashFocus
          />
          <div className="mem-add">
            <input
              className="k-input"
              value={draft}
              aria-label={t("Ajouter un souvenir", "Add a memory")}
              placeholder={t("Ajouter un souvenir (classé automatiquement)", "Add a memory (sorted automatically)")}
              onChange={(event) => setDraft(event.target.value)}
              onKeyDown={(event) => {
                if (event.key !== "Enter") return;
                event.preventDefault();
                void add();
              }}
            />
            <Button variant="primary" disabled={content === "" || adding} onClick={() => void add()}>
              {adding ? t("Ajout…", "Adding…") : t("Ajouter", "Add")}
            </Button>
          </div>
          {types.length > 1 && (
            <div className="mem-chips">
              <Chip active={typeFilter === null} onClick={() => setTypeFilter(null)}>
                {t("Tous", "All")}
              </Chip>
              {types.map(({ type, count }) => (
                <Chip key={type} active={typeFilter === type} onClick={() => setTypeFilter(typeFilter === type ? null : type)}>
                  {`${memoryTypeLabel(type, lang)} ${count}`}
                </Chip>
              ))}
            </div>
          )}
          {error && <ErrorLine message={error} onRetry={() => {
                setAddError("");
                void reload();
              }} />}
        </div>
        <div className="mem-list">{cards}</div>
      </div>
      <MemoryDrawer
        memory={selected}
        onClose={() => setSelected(null)}
        onDeleted={(id) => {
          setData((current) => current?.filter((m) => m.id !== id));
          onChanged();
        }}
      />
    </div>
  );
}
