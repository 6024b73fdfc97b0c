export interface HostileSample {
  name: string;
  html: string;
}
export declare const hostileCorpus: ReadonlyArray<HostileSample>;
export declare function hostileHtml(sample: HostileSample, origin: string): string;
