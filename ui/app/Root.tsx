export function Root() {
  return (
    <main className="grid h-screen place-items-center bg-stone-100 text-stone-800">
      <h1 className="text-3xl font-semibold" data-testid="app-title">
        Pelmora
      </h1>
    </main>
  );
}
