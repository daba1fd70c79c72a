// Page globals set by the shell's init script, and the web view's command bridge.
interface VorloBridge {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
}

interface Window {
  __VORLO_API__?: string;
  __VORLO_TOKEN__?: string;
  __VORLO_OPEN__?: (url: string) => void;
  __VORLO_BRIDGE__?: VorloBridge;
}
