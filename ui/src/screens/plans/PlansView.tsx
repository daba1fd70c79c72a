import type { PlansViewProps } from "../../frame/viewProps";

/** Placeholder: the view's page column, until the screen itself lands. */
export function PlansView(_props: PlansViewProps) {
  return (
    <div className="app-scroll flex-1 min-h-0" data-screen="plans">
      <div className="app-page" />
    </div>
  );
}
