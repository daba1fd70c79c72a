import type { WelcomeScreenProps } from "../../frame/viewProps";

/** Placeholder for the welcome screen. */
export function WelcomeScreen(_props: WelcomeScreenProps) {
  return <div className="s-site s-app app-scope min-h-svh" data-screen="welcome" />;
}
