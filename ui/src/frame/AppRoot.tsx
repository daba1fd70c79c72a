import { Fragment, useCallback, useEffect, useState, type MouseEvent } from "react";
import { apiReady } from "../api/bridge";
import { CLOUD_SESSION_EVENT, engineApi, localApi, type StorageMode } from "../api/client";
import { getMemoryStats, setAppMode, type MemoryStats, type ModeReply } from "../api/requests";
import { StorageModeContext } from "../api/StorageMode";
import { SITE_NAME } from "../api/settings";
import { pickLang, useAppLang, useAppText } from "../i18n/AppLang";
import { AppLogo } from "../kit/AppLogo";
import { NOTICES_CLASS, Toast } from "../kit/Toast";
import { CloudView } from "../screens/cloud/CloudView";
import { SetupView } from "../screens/connect/SetupView";
import { GraphView } from "../screens/graph/GraphView";
import { HomeView } from "../screens/home/HomeView";
import { MemoriesView } from "../screens/memories/MemoriesView";
import { PlansView } from "../screens/plans/PlansView";
import { SettingsView } from "../screens/settings/SettingsView";
import { LoginScreen } from "../screens/welcome/LoginScreen";
import { WelcomeScreen } from "../screens/welcome/WelcomeScreen";
import { AppNav } from "./AppNav";
import { EngineBanner } from "./EngineBanner";
import { ModeBadge } from "./ModeBadge";
import { ModelBanner } from "./ModelBanner";
import { useTotalWatch } from "./useTotalWatch";
import type { Account, Me, Project, SignInReply } from "./viewProps";
import { HEADER_VIEWS, VIEW_TITLES, windowTitle, type ViewKey } from "./views";

export type Phase = "loading" | "welcome" | "login" | "app";

/** The main area, which the skip link puts the focus in. */
const MAIN_ID = "app-main";

/** Moves the focus past the navigation without changing the page address. */
function skipToMain(event: MouseEvent<HTMLAnchorElement>) {
  event.preventDefault();
  document.getElementById(MAIN_ID)?.focus();
}

/** How often the frame looks for the engine's address and token before it has them. */
export const READY_POLL_MS = 100;

/** The loading screen; index.html carries the same markup so the logo shows before any script. */
export function LoadingScreen() {
  return (
    <div className="s-site s-app app-loading">
      <AppLogo width={42} height={36} color="var(--color-snow)" />
    </div>
  );
}

export function AppRoot() {
  const t = useAppText();
  const { lang, setSetting } = useAppLang();
  const [view, setView] = useState<ViewKey>("dashboard");
  const [phase, setPhase] = useState<Phase>("loading");
  const [mode, setMode] = useState<StorageMode>("local");
  const [account, setAccount] = useState<Account | null>(null);
  const [loginReturn, setLoginReturn] = useState<Phase>("welcome");
  const [busy, setBusy] = useState(false);
  const [me, setMe] = useState<Me | null>(null);
  const [projects, setProjects] = useState<Project[]>([]);
  const [projectsReady, setProjectsReady] = useState(false);
  const [stats, setStats] = useState<MemoryStats | null>(null);
  const [activeProject, setActiveProject] = useState<string | null>(null);
  const [message, setMessage] = useState("");
  const [engineReady, setEngineReady] = useState(false);

  const applyMode = useCallback((reply: ModeReply) => {
    setAccount(reply.account ?? null);
    if (reply.mode === null || reply.mode === undefined) {
      setPhase("welcome");
    } else if (reply.mode === "cloud" && !reply.account?.signed_in) {
      setMode("cloud");
      setLoginReturn("welcome");
      setPhase("login");
    } else {
      setMode(reply.mode);
      setPhase("app");
    }
  }, []);

  const readMode = useCallback(async () => {
    try {
      applyMode(await localApi<ModeReply>("/app/mode"));
    } catch {
      setMode("local");
      setPhase("app");
    }
  }, [applyMode]);

  const loadData = useCallback(() => {
    const api = engineApi(mode);
    api.mode<Me>("/me").then(
      (reply) => {
        setMe(reply);
        setSetting(reply?.ui_lang ? reply.ui_lang : "auto");
      },
      () => {},
    );
    api.mode<{ projects?: Project[] }>("/projects")
      .then((reply) => setProjects(Array.isArray(reply?.projects) ? reply.projects : []))
      .catch(() => {})
      .finally(() => setProjectsReady(true));
    getMemoryStats(api).then(setStats, () =>
      setMessage(
        t(
          "Le moteur ne répond pas. Il redémarre tout seul ; réessayez dans un instant.",
          "The engine isn't answering. It restarts on its own; try again in a moment.",
        ),
      ),
    );
  }, [mode, setSetting, t]);

  // Wait for the shell's page globals, then read the mode.
  useEffect(() => {
    if (apiReady()) {
      setEngineReady(true);
      return;
    }
    const timer = setInterval(() => {
      if (!apiReady()) return;
      clearInterval(timer);
      setEngineReady(true);
    }, READY_POLL_MS);
    return () => clearInterval(timer);
  }, []);

  useEffect(() => {
    if (engineReady) void readMode();
  }, [engineReady, readMode]);

  useEffect(() => {
    const onSession = () => void readMode();
    window.addEventListener(CLOUD_SESSION_EVENT, onSession);
    return () => window.removeEventListener(CLOUD_SESSION_EVENT, onSession);
  }, [readMode]);

  // Entering the application, or a new mode in it: start the frame's data afresh.
  useEffect(() => {
    if (phase !== "app") return;
    setMe(null);
    setStats(null);
    setProjects([]);
    setProjectsReady(false);
    setActiveProject(null);
    loadData();
    // loadData changes with the language; a new language must not reload.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [phase, mode]);

  // The side bar's counts follow the store, whichever view, import or assistant changed it.
  useTotalWatch(phase === "app" ? mode : null, loadData);

  useEffect(() => {
    document.title = windowTitle(view, lang);
  }, [view, lang]);

  const chooseLocal = async () => {
    setBusy(true);
    try {
      applyMode(await setAppMode("local"));
    } catch {
      setMessage(t("Le choix n'a pas pu être enregistré.", "The choice could not be saved."));
    } finally {
      setBusy(false);
    }
  };

  const chooseCloud = async () => {
    if (account?.signed_in) {
      try {
        applyMode(await setAppMode("cloud"));
        return;
      } catch {
        // falls through to the sign-in screen
      }
    }
    setLoginReturn(phase === "app" ? "app" : "welcome");
    setPhase("login");
  };

  const signIn = () => {
    setLoginReturn("welcome");
    setPhase("login");
  };

  const signedIn = (reply: SignInReply) => {
    if (reply?.vault_setup === true) {
      setMessage(
        t(
          `Pensez à noter la phrase de récupération de votre compte : connectez-vous une fois sur ${SITE_NAME}.`,
          `Remember to save your account's recovery phrase: sign in once on ${SITE_NAME}.`,
        ),
      );
    }
    setView("dashboard");
    void readMode();
  };

  const signOut = async () => {
    try {
      applyMode(await localApi<ModeReply>("/account/logout", { method: "POST" }));
      setView("dashboard");
    } catch {
      setMessage(t("La déconnexion a échoué.", "Signing out failed."));
    }
  };

  const toast = <Toast message={message} onClose={() => setMessage("")} />;

  if (phase === "loading") return <LoadingScreen />;
  if (phase === "welcome") {
    return (
      <>
        <WelcomeScreen busy={busy} onLocal={() => void chooseLocal()} onCloud={signIn} />
        {toast}
      </>
    );
  }
  if (phase === "login") {
    return (
      <LoginScreen
        initialUsername={account?.username ?? ""}
        expired={account?.expired === true}
        onBack={() => setPhase(loginReturn)}
        onSignedIn={signedIn}
      />
    );
  }

  const cloud = mode === "cloud";
  const badge = (
    <ModeBadge
      cloud={cloud}
      username={account?.username || me?.username || ""}
      count={typeof me?.memory_count === "number" ? me.memory_count : typeof stats?.total === "number" ? stats.total : 0}
    />
  );
  const body = () => {
    switch (view) {
      case "dashboard":
        return (
          <HomeView
            stats={stats}
            projects={projects}
            projectsReady={projectsReady}
            onNavigate={setView}
            onPickProject={setActiveProject}
            onChanged={loadData}
          />
        );
      case "memory":
        return <MemoriesView activeProject={activeProject} onChanged={loadData} />;
      case "graph":
        return <GraphView activeProject={activeProject} onChanged={loadData} />;
      case "plans":
        return <PlansView activeProject={activeProject} />;
      case "setup":
        return <SetupView cloud={cloud} />;
      case "settings":
        return (
          <SettingsView
            cloud={cloud}
            account={account}
            onUseLocal={() => void chooseLocal()}
            onUseCloud={() => void chooseCloud()}
            onSignOut={() => void signOut()}
          />
        );
      case "cloud":
        return (
          <CloudView cloud={cloud} account={account} plan={me?.plan || account?.plan || null} onSignIn={() => void chooseCloud()} />
        );
    }
  };

  return (
    <StorageModeContext.Provider value={mode}>
      <div className="s-site s-app app-shell app-scope">
        <a className="app-skip" href={`#${MAIN_ID}`} onClick={skipToMain}>
          {t("Aller au contenu", "Skip to content")}
        </a>
        <AppNav
          view={view}
          go={setView}
          badge={badge}
          projects={projects}
          activeProject={activeProject}
          onPickProject={setActiveProject}
          onTutorial={() => setView("setup")}
        />
        <main className="app-main" id={MAIN_ID} tabIndex={-1}>
          {HEADER_VIEWS.includes(view) && (
            <header className="app-header">
              <h1>{pickLang(VIEW_TITLES[view], lang)}</h1>
              {view === "graph" && activeProject && (
                <span className="app-header-project">
                  <span className="app-nav-dot" />
                  {activeProject}
                </span>
              )}
            </header>
          )}
          <Fragment key={mode}>
            <div className="app-body">
              {!cloud && <ModelBanner onReady={loadData} />}
              {body()}
            </div>
          </Fragment>
        </main>
        <div className={NOTICES_CLASS}>
          <EngineBanner />
          {toast}
        </div>
      </div>
    </StorageModeContext.Provider>
  );
}
