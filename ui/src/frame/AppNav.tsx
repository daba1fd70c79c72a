import { useState, type ReactNode } from "react";
import { pickLang, useAppLang, useAppText } from "../i18n/AppLang";
import { AppLogo } from "../kit/AppLogo";
import { cx } from "../kit/cx";
import { Drawer } from "../kit/Drawer";
import { NavIcon } from "./NavIcon";
import { NavItem } from "./NavItem";
import { NavNeurons } from "./NavNeurons";
import type { Project } from "./viewProps";
import { NAV_FOOT, NAV_MAIN, NAV_TABS, type NavEntry, type ViewKey } from "./views";

export interface AppNavProps {
  view: ViewKey;
  go: (view: ViewKey) => void;
  badge: ReactNode;
  projects: Project[];
  activeProject: string | null;
  onPickProject: (project: string | null) => void;
  onTutorial: () => void;
}

export function AppNav({ view, go, badge, projects, activeProject, onPickProject, onTutorial }: AppNavProps) {
  const t = useAppText();
  const { lang } = useAppLang();
  const [moreOpen, setMoreOpen] = useState(false);

  const goAndClose = (key: ViewKey) => {
    setMoreOpen(false);
    go(key);
  };
  const items = (entries: NavEntry[]) =>
    entries.map((e) => (
      <NavItem
        key={e.key}
        active={view === e.key}
        onClick={() => goAndClose(e.key)}
        icon={<NavIcon kind={e.icon} />}
        label={pickLang(e.label, lang)}
      />
    ));
  const connectLink = (
    <button
      type="button"
      className="app-nav-link"
      onClick={() => {
        setMoreOpen(false);
        onTutorial();
      }}
    >
      {t("Brancher une autre IA", "Connect another AI")}
    </button>
  );

  return (
    <>
      <nav className="app-nav-side" aria-label={t("Navigation principale", "Main navigation")}>
        <div className="app-nav-brand">
          <AppLogo width={22} height={19} color="var(--s-text)" />
          Vorlo
        </div>
        <div className="app-nav-badge">{badge}</div>
        <div className="app-nav-group">{items(NAV_MAIN)}</div>
        <NavNeurons projects={projects} activeProject={activeProject} onPickProject={onPickProject} />
        <div className="app-nav-group app-nav-foot">
          {items(NAV_FOOT)}
          {connectLink}
        </div>
      </nav>

      <nav className="app-nav-bar" aria-label={t("Navigation mobile", "Mobile navigation")}>
        {NAV_MAIN.slice(0, NAV_TABS).map((e) => (
          <button
            key={e.key}
            type="button"
            data-tab
            className={cx(view === e.key && "is-on")}
            aria-current={view === e.key ? "page" : undefined}
            onClick={() => goAndClose(e.key)}
          >
            <NavIcon kind={e.icon} />
            <span>{pickLang(e.label, lang)}</span>
          </button>
        ))}
        <button type="button" data-tab aria-expanded={moreOpen} onClick={() => setMoreOpen(true)}>
          <NavIcon kind="more" />
          <span>{t("Plus", "More")}</span>
        </button>
      </nav>

      <Drawer open={moreOpen} onClose={() => setMoreOpen(false)} title={t("Plus", "More")}>
        <div className="app-nav-more">
          {badge}
          <div className="app-nav-group">{items([...NAV_MAIN.slice(NAV_TABS), ...NAV_FOOT])}</div>
          <NavNeurons
            projects={projects}
            activeProject={activeProject}
            onPickProject={(p) => {
              setMoreOpen(false);
              onPickProject(p);
            }}
          />
          {connectLink}
        </div>
      </Drawer>
    </>
  );
}
