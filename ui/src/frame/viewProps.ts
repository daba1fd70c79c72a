// What the frame gives each view and phase screen.
import type { ModeReply, MemoryStats } from "../api/requests";
import type { ViewKey } from "./views";

export type Account = NonNullable<ModeReply["account"]>;

export interface Project {
  name: string;
  count?: number;
}

export interface Me {
  ui_lang?: string;
  username?: string;
  memory_count?: number;
  plan?: string;
}

export interface HomeViewProps {
  stats: MemoryStats | null;
  projects: Project[];
  projectsReady: boolean;
  onNavigate: (view: ViewKey) => void;
  onPickProject: (project: string | null) => void;
  onChanged: () => void;
}

export interface MemoriesViewProps {
  activeProject: string | null;
  onChanged: () => void;
}

export interface GraphViewProps {
  activeProject: string | null;
  onChanged: () => void;
}

export interface PlansViewProps {
  activeProject: string | null;
}

export interface SetupViewProps {
  cloud: boolean;
}

export interface SettingsViewProps {
  cloud: boolean;
  account: Account | null;
  onUseLocal: () => void;
  onUseCloud: () => void;
  onSignOut: () => void;
}

export interface CloudViewProps {
  cloud: boolean;
  account: Account | null;
  plan: string | null;
  onSignIn: () => void;
}

export interface WelcomeScreenProps {
  busy: boolean;
  onLocal: () => void;
  onCloud: () => void;
}

export interface SignInReply {
  status?: string;
  vault_setup?: boolean;
}

export interface LoginScreenProps {
  initialUsername: string;
  expired: boolean;
  onBack: () => void;
  onSignedIn: (reply: SignInReply) => void;
}
