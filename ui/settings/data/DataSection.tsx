import { useCallback, useEffect, useState } from 'react';
import { useSettings } from '../port';
import { BackupGroup } from './BackupGroup';
import { CacheGroup } from './CacheGroup';
import { shellDataCalls, type CacheStats, type DataCalls } from './dataCalls';
import { ExportGroup } from './ExportGroup';
import { StartOverGroup } from './StartOverGroup';
import './data.css';

/** The settings section "data": backup, export for other clients, the attachment cache and starting over. */
export function DataSection({ calls = shellDataCalls }: { calls?: DataCalls }) {
  const loaded = useSettings((s) => !!s.mailbox?.settings);
  const desktop = calls.desktop();
  const [stats, setStats] = useState<CacheStats | null>(null);
  const refreshStats = useCallback(async () => setStats(await calls.cacheStats().catch(() => null)), [calls]);

  useEffect(() => {
    if (loaded) void refreshStats();
  }, [loaded, refreshStats]);

  if (!loaded) return null;
  return (
    <section className="settings-section" data-settings-section="data">
      <BackupGroup calls={calls} refreshStats={() => void refreshStats()} />
      <ExportGroup calls={calls} desktop={desktop} />
      <CacheGroup calls={calls} desktop={desktop} stats={stats} refreshStats={refreshStats} />
      <StartOverGroup />
    </section>
  );
}
