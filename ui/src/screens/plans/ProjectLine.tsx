export function ProjectLine({ project }: { project: string }) {
  return (
    <p className="pl-project">
      <span className="pl-project-dot" aria-hidden="true" />
      <span className="pl-project-name">{project}</span>
    </p>
  );
}
