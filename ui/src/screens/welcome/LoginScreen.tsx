import type { LoginScreenProps } from "../../frame/viewProps";

/** Placeholder for the cloud sign-in screen. */
export function LoginScreen(_props: LoginScreenProps) {
  return <div className="s-site s-app app-scope min-h-svh" data-screen="login" />;
}
