import { useAppText } from "../i18n/AppLang";
import { cx } from "../kit/cx";
import type { Project } from "./viewProps";

export interface NavNeuronsProps {
  projects: Project[];
  activeProject: string | null;
  onPickProject: (project: string | null) => void;
}

/** A project entry: the whole name as its tooltip (it may be cut), name and count apart when spoken. */
function Neuron({ on, name, count, onClick }: { on: boolean; name: string; count?: number; onClick: () => void }) {
  const counted = typeof count === "number";
  return (
    <button
      type="button"
      data-neuron
      className={cx("app-nav-neuron", on && "is-on")}
      aria-pressed={on}
      title={name}
      onClick={onClick}
    >
      <span className="app-nav-dot" />
      <span className="app-nav-ellipsis">{name}</span>
      {/* A space of its own, which the flex row does not draw, keeps name and count apart in the spoken name. */}
      {counted && " "}
      {counted && <small>{count}</small>}
    </button>
  );
}

export function NavNeurons({ projects, activeProject, onPickProject }: NavNeuronsProps) {
  const t = useAppText();
  return (
    <div className="app-nav-neurons">
      <div className="app-nav-label">{t("Neurones", "Neurons")}</div>
      <Neuron on={activeProject === null} name={t("Tous", "All")} onClick={() => onPickProject(null)} />
      {projects.map((p) => (
        <Neuron key={p.name} on={activeProject === p.name} name={p.name} count={p.count} onClick={() => onPickProject(p.name)} />
      ))}
    </div>
  );
}
