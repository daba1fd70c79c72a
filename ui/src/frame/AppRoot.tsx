import { Fragment, useCallback, useEffect, useReducer, type MouseEvent } from "react";
import { apiReady } from "../api/bridge";
import { CLOUD_SESSION_EVENT, engineApi, localApi } from "../api/client";
import { getMemoryStats, setAppMode, type ModeReply } from "../api/requests";
import { StorageModeContext } from "../api/StorageMode";
import { TotalWatchContext } from "../api/TotalWatchContext";
import { SITE_NAME } from "../api/settings";
import { pickLang, useAppLang, useAppText, type Label } from "../i18n/AppLang";
import { AppLogo } from "../kit/AppLogo";
import { NOTICES_CLASS, Toast } from "../kit/Toast";
import { CloudView } from "../screens/cloud/CloudView";
import { SetupView } from "../screens/connect/SetupView";
import { GraphView } from "../screens/graph/GraphViewOnDemand";
import { HomeView } from "../screens/home/HomeView";
import { MemoriesView } from "../screens/memories/MemoriesView";
import { PlansView } from "../screens/plans/PlansView";
import { SettingsView } from "../screens/settings/SettingsView";
import { LoginScreen } from "../screens/welcome/LoginScreen";
import { WelcomeScreen } from "../screens/welcome/WelcomeScreen";
import { appReducer, initialAppState, type FrameData } from "./appState";
import { AppNav } from "./AppNav";
import { EngineBanner } from "./EngineBanner";
import { ModeBadge } from "./ModeBadge";
import { ModelBanner } from "./ModelBanner";
import { useFollowTotal, useTotalWatch } from "./useTotalWatch";
import type { Me, Project, SignInReply } from "./viewProps";
import { HEADER_VIEWS, VIEW_TITLES, windowTitle, type ViewKey } from "./views";

/** The main area, which the skip link puts the focus in. */
const MAIN_ID = "app-main";

/** Moves the focus past the navigation without changing the page address. */
function skipToMain(event: MouseEvent<HTMLAnchorElement>) {
  event.preventDefault();
  document.getElementById(MAIN_ID)?.focus();
}

/** The loading screen; index.html carries the same markup so the logo shows before any script. */
export function LoadingScreen() {
  return (
    <div className="s-site s-app app-loading">
      <AppLogo width={42} height={36} color="var(--color-snow)" />
    </div>
  );
}

const CHOICE_FAILED: Label = { fr: "Le choix n'a pas pu être enregistré.", en: "The choice could not be saved." };
const SIGN_OUT_FAILED: Label = { fr: "La déconnexion a échoué.", en: "Signing out failed." };
const RECOVERY_PHRASE: Label = {
  fr: `Pensez à noter la phrase de récupération de votre compte : connectez-vous une fois sur ${SITE_NAME}.`,
  en: `Remember to save your account's recovery phrase: sign in once on ${SITE_NAME}.`,
};

export function AppRoot() {
  const t = useAppText();
  const { lang, setSetting } = useAppLang();
  const [state, dispatch] = useReducer(appReducer, initialAppState);
  const { phase, view, mode, account, me, projects, projectsReady, stats, activeProject, session } = state;
  const setView = useCallback((next: ViewKey) => dispatch({ type: "view", view: next }), []);
  const setActiveProject = useCallback((project: string | null) => dispatch({ type: "project", project }), []);
  const say = useCallback((message: Label | null) => dispatch({ type: "message", message }), []);

  const readMode = useCallback(async () => {
    try {
      dispatch({ type: "mode", reply: await localApi<ModeReply | null>("/app/mode") });
    } catch {
      dispatch({ type: "modeUnread" });
    }
  }, []);

  /** Reads the side bar's and the home view's data; replies that come after a change of mode are dropped. */
  const loadData = useCallback(() => {
    const api = engineApi(mode);
    const got = (data: FrameData) => dispatch({ type: "data", session, data });
    api.mode<Me>("/me").then(
      (reply) => {
        got({ kind: "me", me: reply });
        setSetting(reply?.ui_lang ? reply.ui_lang : "auto");
      },
      () => {},
    );
    api.mode<{ projects?: Project[] }>("/projects").then(
      (reply) => got({ kind: "projects", projects: Array.isArray(reply?.projects) ? reply.projects : [] }),
      () => got({ kind: "projectsFailed" }),
    );
    getMemoryStats(api).then(
      (reply) => got({ kind: "stats", stats: reply }),
      () => got({ kind: "statsFailed" }),
    );
  }, [mode, session, setSetting]);

  // The shell's init script has set the engine's address and token before any page script; a
  // page opened without them (outside the shell) keeps its loading screen and asks nothing.
  useEffect(() => {
    if (apiReady()) void readMode();
  }, [readMode]);

  // A cloud session that ended or locked: the mode says what comes next.
  useEffect(() => {
    if (mode !== "cloud") return;
    const onSession = () => void readMode();
    window.addEventListener(CLOUD_SESSION_EVENT, onSession);
    return () => window.removeEventListener(CLOUD_SESSION_EVENT, onSession);
  }, [mode, readMode]);

  // Entering the application, or a new mode in it, is a new session: its data is read afresh.
  useEffect(() => {
    if (session > 0) loadData();
    // Only a new session reads: loadData also changes with the mode of the sign-in screen.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [session]);

  // The side bar's counts follow the store, whichever view, import or assistant changed it, from
  // the total they were loaded with; the graph follows the same watch.
  const totals = useTotalWatch(phase === "app" ? mode : null);
  useFollowTotal(totals, typeof stats?.total === "number" ? stats.total : undefined, loadData);

  useEffect(() => {
    document.title = windowTitle(view, lang);
  }, [view, lang]);

  const chooseLocal = async () => {
    dispatch({ type: "busy", busy: true });
    try {
      dispatch({ type: "mode", reply: await setAppMode("local") });
    } catch {
      say(CHOICE_FAILED);
    } finally {
      dispatch({ type: "busy", busy: false });
    }
  };

  const chooseCloud = async () => {
    if (account?.signed_in) {
      try {
        dispatch({ type: "mode", reply: await setAppMode("cloud") });
        return;
      } catch {
        // falls through to the sign-in screen
      }
    }
    dispatch({ type: "signIn", back: phase === "app" ? "app" : "welcome" });
  };

  const signedIn = (reply: SignInReply) => {
    if (reply?.vault_setup === true) say(RECOVERY_PHRASE);
    setView("dashboard");
    void readMode();
  };

  const signOut = async () => {
    try {
      dispatch({ type: "mode", reply: await localApi<ModeReply>("/account/logout", { method: "POST" }) });
      setView("dashboard");
    } catch {
      say(SIGN_OUT_FAILED);
    }
  };

  const toast = <Toast message={state.message ? pickLang(state.message, lang) : ""} onClose={() => say(null)} />;

  if (phase === "loading") return <LoadingScreen />;
  if (phase === "welcome") {
    return (
      <>
        <WelcomeScreen busy={state.busy} onLocal={() => void chooseLocal()} onCloud={() => dispatch({ type: "signIn", back: "welcome" })} />
        {toast}
      </>
    );
  }
  if (phase === "login") {
    return (
      <LoginScreen
        initialUsername={account?.username ?? ""}
        expired={account?.expired === true}
        onBack={() => dispatch({ type: "leaveSignIn" })}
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
      <TotalWatchContext.Provider value={totals}>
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
      </TotalWatchContext.Provider>
    </StorageModeContext.Provider>
  );
}
